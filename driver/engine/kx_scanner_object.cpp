// The scanner object: construction, close with its threads joined, events to the front end.
#include "engine/kx_scanner_object.h"

#include "lang.h"
#include "platform/scanner_log.h"
#include "text_ids.h"
#include "usb/usb_io.h"

#include <cstring>

namespace {

// Lets events go out before a front end has set its callback; the 0 equals what send_event answers
// for a null one.
int no_event_callback(kx_scanner*, int, void*, unsigned*, void*) { return 0; }

// The base's answer for device texts it cannot read: "device not supported".
const char* const not_supported_text = "设备不支持";

}  // namespace

// Handlers, configuration and device come before the threads, which use them. The run flag is
// shared, since a thread may outlive the object.
kx_scanner::kx_scanner(int kind, const std::string& name, usb_io* io, int model)
    : name_(name),
      kind_(kind),
      model_(model),
      event_callback_(no_event_callback),
      run_(std::make_shared<std::atomic<bool>>(true)) {
  register_setting_handlers();
  read_configuration();

  memset(custom_gamma_, 0, 32);
  // Five identity tables follow the 32 zero bytes and fill the block exactly, 32 + 5 * 256 = 1312.
  // Entry 10 of table 2 lies at 32 + 512 + 10 = 554 and holds 10.
  for (int table = 0; table < 5; ++table)
    for (int i = 0; i < 256; ++i) custom_gamma_[32 + table * 256 + i] = static_cast<uint8_t>(i);

  log_printf(LOG_LEVEL_DEBUG, "%s(%s) constructed\n", name_.c_str(), log_address(this).c_str());
  take_usb_device(io);

  usb_wake_.set_name("USB");
  image_wake_.set_name("Image");
  usb_thread_ = std::thread(usb_thread_main, this, run_);
  // If the second thread cannot start, the first must be ended here: no destructor runs for a
  // half-built object, and destroying a joinable std::thread terminates the process.
  try {
    image_thread_ = std::thread(image_thread_main, this, run_);
  } catch (...) {
    signal_threads();
    join_threads();
    throw;
  }

  img_prc_ = create_image_processor(model_, isx86_Advan_);
}

kx_scanner::~kx_scanner() {
  // Does the shutdown when close was never called or ended early because on_closing refused.
  if (!closed_) {
    online_ = false;
    signal_threads();
    close_usb_device();
    join_threads();
    release_usb_device();
    status_ = SCANNER_ERR_NOT_OPEN;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(image_processor_lock_);
    img_prc_.reset();
  }
  // Sent once the threads are done and the device is released, while the name and the callback
  // still exist.
  send_closed_event();
  log_printf(LOG_LEVEL_DEBUG, "%s(%s) destroyed.\n", name_.c_str(), log_address(this).c_str());
  raw_images_.release();
  final_images_.clear();
}

int kx_scanner::close(bool force) {
  const int ret = on_closing(force);
  online_ = false;
  // A refusal leaves the object offline, but with its threads and device still in place; the
  // destructor then finishes the work.
  if (ret) return ret;
  if (closed_) return ret;

  // The reading loop and the memory wait watch the cancel flag; the device
  // is closed under the io lock, which the loops let go between polls.
  signal_threads();
  bool scanning;
  {
    std::lock_guard<std::mutex> lock(holder_lock_);
    scanning = scan_holder_ != nullptr;
  }
  if (scanning && usb_)
    log_printf(LOG_LEVEL_WARNING, "close scanner: USB thread or Image thread is still running.\n");
  close_usb_device();
  join_threads();
  // The device reference goes only after the join, because a reading loop may use it until its
  // thread ends.
  release_usb_device();
  status_ = SCANNER_ERR_NOT_OPEN;
  closed_ = true;
  return ret;
}

void kx_scanner::signal_threads() {
  *run_ = false;
  // Both flags are set before the wakes, otherwise a woken thread could find nothing changed and
  // go back to sleep.
  user_cancel_ = true;
  wake_memory_wait();
  usb_wake_.notify();
  image_wake_.notify();
}

void kx_scanner::join_threads() {
  // A callback of one of our threads may close the object: that thread
  // cannot be joined from itself; it ends on its own once it sees run off.
  const auto self = std::this_thread::get_id();
  for (std::thread* t : {&usb_thread_, &image_thread_}) {
    // Skips a thread that never started, as after a failure in the constructor, or that was joined
    // before.
    if (!t->joinable()) continue;
    if (t->get_id() == self)
      t->detach();
    else
      t->join();
  }

  // Images nobody will process now: their holds go, which ends the scan.
  raw_images_.clear();
}

void kx_scanner::send_closed_event() {
  std::string text = lang_text(text_id::device_quote_open);
  text += name_;
  text += lang_text(text_id::device_closed_quote);
  std::vector<char> data(text.begin(), text.end());
  data.push_back('\0');
  // The length leaves out the terminating zero the buffer carries: a text of 5 bytes goes out as 6
  // bytes with a length of 5.
  unsigned len = static_cast<unsigned>(text.size());
  send_event(SCANNER_EVENT_DEVICE_CLOSED, data.data(), &len);
}

int kx_scanner::send_event(int code, void* data, unsigned* len) {
  // Loaded once, so a callback reset by another thread cannot turn null between the test and the
  // call.
  kx_scanner_event_callback callback = event_callback_;
  return callback ? callback(this, code, data, len, nullptr) : 0;
}

void kx_scanner::wake_memory_wait() {
  // With the lock held, the notification cannot fall between a waiter's check of its condition and
  // its going to sleep.
  std::lock_guard<std::mutex> lock(memory_wait_lock_);
  memory_wait_.notify_all();
}

// The base refuses, so close goes through only for a family that overrides this and answers 0.
int kx_scanner::on_closing(bool) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

int kx_scanner::set_model_setting(const char*, void*, const nlohmann::json*) {
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

int kx_scanner::start(unsigned, void*, unsigned*) {
  // Clears a cancel left by an earlier stop, which would end the new scan at once.
  user_cancel_ = false;
  return status_;
}

int kx_scanner::stop() {
  user_cancel_ = true;
  wake_memory_wait();
  return status_;
}

int kx_scanner::record_stop_status(int status) {
  // The test and the store happen under one lock, so a scan cannot open or settle its end in
  // between.
  std::lock_guard<std::mutex> lock(scan_status_lock_);
  if (!scan_open_) status_ = status;
  return status;
}

int kx_scanner::reset() { return status_; }

int kx_scanner::get_roller_life() { return default_roller_life; }

std::string kx_scanner::get_firmware_version() { return not_supported_text; }
std::string kx_scanner::get_serial_num() { return not_supported_text; }
std::string kx_scanner::get_ip() { return not_supported_text; }
std::string kx_scanner::get_vendor_serial_num() { return not_supported_text; }

int kx_scanner::set_vendor_serial_num(std::string& sn) {
  sn.clear();
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

int kx_scanner::set_final_image_format(int& format) {
  switch (format) {
    // Refused codes leave the previous suffix in force. Any code not listed, such as 2 or 55,
    // selects .bmp.
    case 0:
    case 10:
    case 100:
    case 101:
    case 102:
      return SCANNER_ERR_INVALID_PARAMETER;
    case 7:
      final_img_suffix_ = ".png";
      break;
    case 13:
      final_img_suffix_ = ".jpg";
      break;
    default:
      final_img_suffix_ = ".bmp";
      break;
  }
  return SCANNER_ERR_OK;
}

int kx_scanner::enable_auto_color(unsigned, void*, unsigned*) {
  is_auto_color_ = true;
  return SCANNER_ERR_OK;
}

int kx_scanner::get_scan_mode(bool&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

int kx_scanner::start_test_scan(bool on) {
  // Set before the start so that the test scan finds it. Switching off only clears the flag and
  // does not stop a running scan.
  distortion_test_ = on;
  return on ? start_one_paper_test(IO_CTRL_CODE_START_TEST_SCAN, nullptr, nullptr)
            : SCANNER_ERR_OK;
}

int kx_scanner::get_distortion_result(float& distortion) {
  std::lock_guard<std::mutex> lock(distortion_lock_);
  // A height of 0 or less marks that nothing has been measured yet; the caller's value is then
  // left alone.
  if (distortion_.height <= 0) return SCANNER_ERR_NO_DATA;
  distortion = distortion_val_;
  return SCANNER_ERR_OK;
}

int kx_scanner::update_firmware_package() { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner::get_motor_version(std::string&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

int kx_scanner::set_initial_boot_time(std::string& time) {
  time.clear();
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

int kx_scanner::get_initial_boot_time(std::string&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
