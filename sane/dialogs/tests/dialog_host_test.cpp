// A host that binds the SANE library as the TWAIN data source does (its
// initialize export and the driver object), from a folder without the
// settings interface library but with the window library, on an X display
// (run under Xvfb): the fallback progress window is on screen during a
// two-sheet scan of an emulated scanner and closes itself after it.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "binding_harness.h"

namespace {

// The SANE library copied into a folder of its own; every other library of
// ours is linked there, except the settings interface library.
harness::binding bind_copy(const std::string& folder) {
  const std::string bin = sane_test::program_folder();
  if (DIR* dir = opendir(bin.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos && name != SANE_BINDING_LIBRARY &&
          name != "libRyTwainUI.so") {
        EXPECT_EQ(symlink((bin + name).c_str(), (folder + name).c_str()), 0) << name;
      }
    }
    closedir(dir);
  }
  const std::string command = "cp '" + bin + SANE_BINDING_LIBRARY + "' '" + folder + "'";
  EXPECT_EQ(system(command.c_str()), 0) << command;
  harness::binding b;
  b.library = dlopen((folder + SANE_BINDING_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(b.library, nullptr) << dlerror();
  if (!b.library) return b;
  b.initialize = reinterpret_cast<sane_binding_initialize>(dlsym(b.library, "initialize"));
  b.open_scanner = reinterpret_cast<sane_binding_open_scanner>(dlsym(b.library, "open_scanner"));
  b.is_scanner_online = reinterpret_cast<sane_binding_is_scanner_online>(dlsym(b.library, "is_scanner_online"));
  b.uninitialize = reinterpret_cast<sane_binding_uninitialize>(dlsym(b.library, "uninitialize"));
  b.log_info = reinterpret_cast<sane_binding_log_info>(dlsym(b.library, "log_info"));
  return b;
}

// The id of the shown top-level window of the progress window's size, or
// "" when there is none (as the X server lists them).
std::string progress_window_id() {
  std::istringstream tree(sane_test::run("xwininfo -root -tree 2>/dev/null"));
  std::string line;
  while (std::getline(tree, line)) {
    if (line.find("218x62+") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string id;
    fields >> id;
    const std::string state = sane_test::run("xwininfo -id " + id + " 2>/dev/null");
    if (state.find("IsViewable") != std::string::npos) return id;
  }
  return std::string();
}

template <class Pred>
bool wait_for(Pred pred, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(FallbackWindowHost, ProgressWindowShowsTheScanAndClosesItself) {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  harness::binding b = bind_copy(sane_test::fresh_folder("host"));
  ASSERT_TRUE(b.complete());
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 2, 2)));
  ASSERT_EQ(b.initialize(0), 0);
  const int id = harness::device_id(harness::ds500);
  ASSERT_TRUE(harness::wait_listed(b, id));
  ISaneInvoker* device = nullptr;
  ASSERT_EQ(b.open_scanner(id, &device, false), 0);
  harness::event_log events;
  device->set_event_callback(&harness::event_log::handler, &events);

  ASSERT_TRUE(device->ui_show_progress(nullptr, true));
  std::string window;
  ASSERT_TRUE(wait_for([&] { return !(window = progress_window_id()).empty(); }, std::chrono::seconds(30)))
      << "no progress window on the display";
  ASSERT_EQ(device->start(), 0);
  int taken = 0;
  while (taken < 4 && device->wait_image(-1) > 0) {
    IScanImg* img = device->take_image(TRANSFER_NATIVE);
    ASSERT_NE(img, nullptr);
    device->image_transferred(img);
    img->release();
    device->discard_image();
    ++taken;
  }
  EXPECT_EQ(taken, 4) << "two sheets, both sides";
  ASSERT_TRUE(events.wait_for(SCANNER_EVENT_UI_CLOSE_INDICATOR)) << "the window never closed itself";
  EXPECT_FALSE(events.wait_for(SCANNER_EVENT_UI_CANCEL_SCAN, std::chrono::seconds(0)));
  EXPECT_TRUE(wait_for([] { return progress_window_id().empty(); }, std::chrono::seconds(30)))
      << "the window is still on the display";
  device->release();
  b.uninitialize(0);
}

}  // namespace
