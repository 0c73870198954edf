// Opens the emulated device the USB tests share in a process of its own (or,
// with a port number as argument, a device on that port numbered as this
// process counts), says "open" or the status on stdout, then holds the device
// until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "event_log.h"
#include "kx_scanner.h"
#include "sim_devices.h"
#include "usb/usb_io.h"
#include "usb/usb_manager.h"

namespace {
void record(int event, usbscan::libusb_device* dev, int vid, int pid, void* user) {
  static_cast<event_log*>(user)->add(event, dev, uint32_t(vid), uint32_t(pid));
}
}  // namespace

int main(int argc, char** argv) {
  use_emulator();
  nlohmann::json entry = registers_entry("shared");
  if (argc > 1) {
    entry = registers_entry("own", uint8_t(std::atoi(argv[1])));
    entry["address"] = 0;
  }
  if (!kxsim::plug(entry)) return 2;
  event_log log;
  usb_manager::instance()->register_hotplug(&record, &log);
  if (!log.wait_for(1)) return 3;
  usb_io* io = nullptr;
  int rc = usb_manager::instance()->open(log.events()[0].dev, &io);
  if (rc == 0) std::printf("open\n");
  else std::printf("0x%x\n", unsigned(rc));
  std::fflush(stdout);
  for (;;) pause();
}
