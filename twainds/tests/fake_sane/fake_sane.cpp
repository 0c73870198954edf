// A scripted stand-in for the SANE library with the same exports: pages as
// real BMP file images, scanned on a thread of its own with the driver
// object's events, and the answers its script asks for.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include "fake_script.h"
#include "sane_invoker.h"

// Answers the scanner library's exports from one global script record, which a test in the same
// process fills and reads through a pointer. open_scanner hands out an invoker whose start()
// copies the scripted pages and runs a thread that turns them into BMP images in a queue. A caller
// waits for the queue, takes the front page, and must discard it before the next one comes
// forward. The script's mutex guards the record and the invoker's own mutex guards the queue.
// Invokers and images count their references and delete themselves at the last release.
#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

// One record for the whole loaded library: each invoker opened from it answers from here, and the
// callback and counters outlive the invokers.
fake_script script;

// One page: a BMP file image in memory, or in a temporary file.
class fake_image : public IScanImg {
 public:
  // Builds the complete file in bytes_ up front, so the accessors below only hand out parts of it.
  // The mechanism matters just for the row order, the number for the pixel pattern and the file
  // name.
  fake_image(const fake_page_spec& spec, int mechanism, int number) : spec_(spec) {
    const bool memory = mechanism == TRANSFER_MEMORY;
    const int bits = spec.channels * spec.depth;
    const int bytes_per_line = (spec.width * bits + 7) / 8;
    // From 8 bits up a row is padded to a multiple of four: 1001 pixels of 3 channels take 3003
    // bytes and are stored in 3004.
    line_ = spec.depth >= 8 ? (bytes_per_line + 3) & ~3 : bytes_per_line;
    // Four bytes for each palette entry: none for colour, 2 entries for one bit, 256 for gray.
    // Pixels of an 8-bit gray page therefore start at 54 + 1024 = 1078.
    const int palette = spec.channels == 3 ? 0 : spec.depth == 1 ? 8 : 1024;
    offset_ = 54 + palette;
    // The zero fill also supplies the header fields that are not written below, the fourth byte of
    // each palette entry and the row padding.
    bytes_.assign(offset_ + static_cast<size_t>(line_) * spec.height, 0);
    // memcpy because the header's fields lie at offsets such as 2 and 10, which are not aligned
    // for a 32-bit store.
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&bytes_[at], &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&bytes_[at], &v, 4); };
    bytes_[0] = 'B';
    bytes_[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes_.size()));
    put32(10, static_cast<uint32_t>(offset_));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(spec.width));
    put32(22, static_cast<uint32_t>(spec.height));
    put16(26, 1);
    put16(28, static_cast<uint16_t>(bits));
    put32(34, static_cast<uint32_t>(line_) * spec.height);
    // Dots per inch to pixels per metre, rounded: 200 dpi gives 7874 and 300 dpi gives 11811.
    const uint32_t ppm = static_cast<uint32_t>(spec.dpi * 39.37 + 0.5);
    put32(38, ppm);
    put32(42, ppm);
    for (int i = 0; i < palette / 4; ++i) {
      // The two entries of a one-bit page are 0 and 255, black and white; a gray page gets the
      // ramp where entry i is gray level i.
      const uint8_t v = spec.depth == 1 ? static_cast<uint8_t>(i * 255) : static_cast<uint8_t>(i);
      bytes_[54 + 4 * i] = bytes_[55 + 4 * i] = bytes_[56 + 4 * i] = v;
    }
    // Row y of the page (top = 0) holds bytes (y * 7 + x + number) & 0xFF; the
    // storage order follows the mechanism.
    for (int y = 0; y < spec.height; ++y) {
      // Memory pages keep the top row first, the others the bottom row first as BMP does: of 5
      // rows, row 4 of the page is then stored at index 0.
      const int stored = memory ? y : spec.height - 1 - y;
      uint8_t* row = &bytes_[offset_ + static_cast<size_t>(stored) * line_];
      // number shifts the whole pattern by one for each page of a scan, so consecutive pages
      // differ. The first page has number 0, which leaves the plain y * 7 + x that tests compare
      // with. The padding stays 0.
      for (int x = 0; x < bytes_per_line; ++x) row[x] = static_cast<uint8_t>(y * 7 + x + number);
    }
    if (spec.in_file) {
      // The process id keeps test processes that run side by side from writing the same file; the
      // number tells the pages of one scan apart.
      file_ = script.temp_folder + "/fake" + std::to_string(getpid()) + "_" + std::to_string(number) + ".bmp";
      FILE* f = fopen(file_.c_str(), "wb");
      if (f) {
        fwrite(bytes_.data(), 1, bytes_.size(), f);
        fclose(f);
      }
    }
  }
  int32_t add_ref() override { return ++refs_; }
  int32_t release() override {
    // The count goes into a local because no member may be read once the object has deleted
    // itself.
    const int32_t n = --refs_;
    if (n == 0) {
      // The file goes with the last reference unless keep_file(true) was called, so a caller must
      // hold its reference for as long as it needs the file.
      if (!file_.empty() && !keep_) unlink(file_.c_str());
      delete this;
    }
    return n;
  }
  int width() override { return spec_.width; }
  int line_bytes() override { return line_; }
  int height() override { return spec_.height; }
  int bits_per_pixel() override { return spec_.channels * spec_.depth; }
  int channels() override { return spec_.channels; }
  int dpi() override { return spec_.dpi; }
  int format() override { return spec_.channels == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY; }
  uint64_t bytes() override { return bytes_.size(); }
  int header_size() override { return static_cast<int>(offset_); }
  const unsigned char* data(uint64_t offset, int* length) override {
    // The end is told by a null pointer, with *length left as it was. The pointers handed out go
    // into bytes_ and hold only while the image lives.
    if (offset >= bytes_.size()) return nullptr;
    // Pieces of at most 1 MiB, as views of a mapped file would come.
    *length = static_cast<int>(std::min<uint64_t>(bytes_.size() - offset, 1 << 20));
    return bytes_.data() + offset;
  }
  int read(char* buffer, uint64_t* length, uint64_t offset) override {
    if (!length) return 256;
    // A read that crosses the end is shortened to what is left, and one that starts past the end
    // gets 0 bytes. *length then tells the bytes copied and the result is 268 instead of 0.
    const uint64_t n = offset < bytes_.size() ? std::min<uint64_t>(*length, bytes_.size() - offset) : 0;
    memcpy(buffer, bytes_.data() + offset, n);
    const bool whole = n == *length;
    *length = n;
    return whole ? 0 : 268;
  }
  const char* file() override { return file_.c_str(); }
  void keep_file(bool keep) override { keep_ = keep; }
  void parameters(SANE_Parameters* out) override {
    out->format = static_cast<SANE_Frame>(format());
    out->last_frame = 1;
    // The row length without padding, so it can be smaller than line_bytes(): 3003 against 3004
    // for 1001 colour pixels.
    out->bytes_per_line = (spec_.width * spec_.channels * spec_.depth + 7) / 8;
    out->pixels_per_line = spec_.width;
    out->lines = spec_.height;
    out->depth = spec_.depth;
  }
  int status() override { return 0; }
  uint64_t pixel_offset() override { return offset_; }

 private:
  // Private, so that nothing but release() can end an image.
  ~fake_image() override = default;
  fake_page_spec spec_;
  std::vector<uint8_t> bytes_;
  int line_ = 0;
  size_t offset_ = 0;
  std::string file_;
  bool keep_ = false;
  // Starts at 1, the reference of whoever created the image. Atomic because the scan thread
  // creates images that other threads count and release.
  std::atomic<int> refs_{1};
};

// The numbers of the options a script may offer.
const std::pair<const char*, int> option_numbers[] = {
    {"dog_ear_size", 40}, {"search_hole_range", 41}, {"ex_max_size_crop", 42}, {"ex_wait_scan", 43}, {"ex_8105", 44}};

// A scripted option's number, -1 while the script offers it not.
int offered(const std::string& name) {
  std::lock_guard<std::mutex> l(script.lock);
  if (!script.options.count(name)) return -1;
  for (const auto& n : option_numbers)
    if (name == n.first) return n.second;
  // An option the script holds under a name that the table lacks counts as absent too.
  return -1;
}

// The script's option of that number; the caller holds the script's lock.
fake_option* option_numbered(int id) {
  for (const auto& n : option_numbers) {
    if (n.second != id) continue;
    auto found = script.options.find(n.first);
    // The pointer leads into the script's map, so it must not be used after the lock is given up.
    // An option with a number but not in the script looks the same as an unknown number.
    return found == script.options.end() ? nullptr : &found->second;
  }
  return nullptr;
}

// Gives the same -1 that offered() gives for an absent option. To make one of these scriptable,
// replace its use by an offered() getter and add a row to option_numbers.
#define NO_OPTION(name) \
  int get_option_##name() override { return -1; }

// Keeps one scan thread at a time and a queue in which each page holds one reference. The front
// page stays current until discard_image, however often it is looked at or taken.
class fake_invoker : public ISaneInvoker {
 public:
  int32_t add_ref() override { return ++refs_; }
  int32_t release() override {
    const int32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  int start() override {
    // Assigning to a std::thread that is still joinable ends the process, so the previous scan is
    // joined first. It has to happen without queue_lock_, which that thread needs to finish.
    if (scan_.joinable()) scan_.join();
    std::vector<fake_page_spec> pages;
    {
      std::lock_guard<std::mutex> l(script.lock);
      // The scan works on a copy, so a test may change the page list while pages are being made.
      pages = script.pages;
    }
    {
      std::lock_guard<std::mutex> l(queue_lock_);
      // Pages of the previous scan that nobody discarded are dropped here, with the queue's
      // reference to each.
      for (IScanImg* p : queue_) p->release();
      queue_.clear();
      // Set before the thread exists; otherwise a wait right after start() could find an empty
      // queue and no running scan, and report the end.
      running_ = true;
      stop_ = false;
    }
    scan_ = std::thread([this, pages] {
      script.send_event(SCANNER_EVENT_WORKING);
      int number = 0;
      for (const auto& spec : pages) {
        {
          std::lock_guard<std::mutex> l(queue_lock_);
          // Checked under the lock that stop() takes, so no page is added once stop() has
          // returned. Pages already queued stay there.
          if (stop_) break;
          queue_.push_back(new fake_image(spec, mechanism_, number++));
        }
        changed_.notify_all();
      }
      // The end is reported before waits see it, as the status is set before the event.
      script.send_event(SCANNER_EVENT_SCAN_FINISHED);
      {
        std::lock_guard<std::mutex> l(queue_lock_);
        // Changed under the lock so that a waiter cannot miss it between testing its condition and
        // going to sleep.
        running_ = false;
      }
      // Wakes waiters for the end as well; with an empty page list this is what ends an unlimited
      // wait.
      changed_.notify_all();
    });
    return 0;
  }
  int stop() override {
    std::lock_guard<std::mutex> l(queue_lock_);
    stop_ = true;
    return 0;
  }
  int pop_value() override { return 0; }
  void set_event_callback(scanner_event_handler handler, void* param) override {
    std::lock_guard<std::mutex> l(script.lock);
    // Kept in the script and not in the invoker, so that a test can send events of its own through
    // send_event.
    script.callback = handler;
    script.callback_param = param;
  }
  bool has_image(int) override { return wait_image(0) > 0; }
  int wait_image(int timeout_ms) override {
    std::unique_lock<std::mutex> l(queue_lock_);
    // Also true at the end of the scan, so a result of 0 means either that the time ran out or
    // that no page will follow.
    auto ready = [&] { return !queue_.empty() || !running_; };
    // A negative timeout waits without limit, 0 only looks at the present state.
    if (timeout_ms < 0)
      changed_.wait(l, ready);
    else
      changed_.wait_for(l, std::chrono::milliseconds(timeout_ms), ready);
    return static_cast<int>(queue_.size());
  }
  IScanImg* take_image(int) override {
    std::lock_guard<std::mutex> l(queue_lock_);
    if (queue_.empty()) return nullptr;
    // The caller gets a reference of its own and must release it. The page stays queued, so taking
    // again without a discard yields the same page.
    queue_.front()->add_ref();
    return queue_.front();
  }
  bool get_image_info(SANE_Parameters* params, uint64_t* bytes, int* dpi) override {
    std::lock_guard<std::mutex> l(queue_lock_);
    if (queue_.empty()) {
      // With no page only the byte count is cleared; params and dpi keep what the caller had in
      // them.
      if (bytes) *bytes = 0;
      return false;
    }
    if (params) queue_.front()->parameters(params);
    if (bytes) *bytes = queue_.front()->bytes();
    if (dpi) *dpi = queue_.front()->dpi();
    return true;
  }
  bool discard_image() override {
    std::lock_guard<std::mutex> l(queue_lock_);
    if (queue_.empty()) return false;
    // Gives up the queue's reference only; a page that a caller took lives on until that caller
    // releases it.
    queue_.front()->release();
    queue_.pop_front();
    return true;
  }
  bool is_online() override { return true; }
  bool is_paper_on() override { return true; }
  int last_error() override {
    std::lock_guard<std::mutex> l(script.lock);
    return script.scan_status;
  }
  int image_transferred(IScanImg*) override {
    std::lock_guard<std::mutex> l(script.lock);
    ++script.transferred;
    return 0;
  }
  bool get_option_info(int id, int* value_type, int* constraint, int* size) override {
    std::lock_guard<std::mutex> l(script.lock);
    const fake_option* o = option_numbered(id);
    if (!o) return false;
    if (value_type) *value_type = o->type;
    // Both number types are described as ranges, matching the kind 2 that get_value reports for
    // their parts.
    if (constraint) *constraint = o->type == 2 || o->type == 3 ? 2 : 0;
    if (size) *size = o->type == 4 ? 256 : 4;
    return true;
  }
  bool get_log(unsigned, const char*) override { return false; }
  // Reports as the SANE library does: flags 2 current, 1 default, 4 minimum,
  // 8 maximum, 16 step; kind 0 a single value, 2 a part of a range.
  bool get_value(int id, sane_value_report report, void* param) override {
    fake_option o;
    {
      std::lock_guard<std::mutex> l(script.lock);
      const fake_option* found = option_numbered(id);
      if (!found) return false;
      // Copied so that the lock is free during the reports: a report that called back into this
      // object would otherwise block on the same mutex.
      o = *found;
    }
    // In the order of fake_option::values. An integer option {50, 50, 0, 100, 1} is reported as 50
    // with flag 2, 50 with 1, 0 with 4, 100 with 8 and 1 with 16.
    const unsigned flags[5] = {2, 1, 4, 8, 16};
    switch (o.type) {
      case 1:
        for (int i = 0; i < 2; ++i) {
          const bool on = o.values[i] != 0;
          // A report that returns false ends the series early, yet the call still succeeds.
          if (!report(&on, flags[i], 0, param)) break;
        }
        return true;
      case 2:
        for (int i = 0; i < 5; ++i) {
          const int32_t v = static_cast<int32_t>(o.values[i]);
          if (!report(&v, flags[i], 2, param)) break;
        }
        return true;
      case 3:
        for (int i = 0; i < 5; ++i)
          if (!report(&o.values[i], flags[i], 2, param)) break;
        return true;
      default:
        // A text has only a current value. The report receives a pointer to a std::string, not to
        // characters, and its answer becomes the result.
        return report(&o.text, 2, 0, param);
    }
  }
  int set_value(int id, void* value) override {
    std::lock_guard<std::mutex> l(script.lock);
    fake_option* o = option_numbered(id);
    // Unknown, refusing and text options all give 1 and stay unchanged.
    if (!o || o->refuses || o->type == 4) return 1;
    // The option's type decides what value must point to: a bool, an int32_t or a float. Only the
    // current value is replaced, so the default survives, and no range is checked here.
    if (o->type == 1) o->values[0] = *static_cast<const bool*>(value) ? 1 : 0;
    if (o->type == 2) o->values[0] = static_cast<float>(*static_cast<const int32_t*>(value));
    if (o->type == 3) o->values[0] = *static_cast<const float*>(value);
    return 0;
  }
  int convert_image_format(image_format_conversion*) override { return 0xDE01; }
  int free_formatted_image(image_format_conversion*, int) override { return 0; }
  int enum_options(sane_option_enum, void*) override { return 0; }
  NO_OPTION(color_correction) NO_OPTION(none) NO_OPTION(is_multiout) NO_OPTION(multiout_type) NO_OPTION(mode)
  NO_OPTION(filter) NO_OPTION(is_rid_multiout_red) NO_OPTION(is_rid_answer_sheet_red) NO_OPTION(is_erase_bkg)
  NO_OPTION(bkg_color_range) NO_OPTION(sharpen) NO_OPTION(is_rid_morr) NO_OPTION(is_rid_grid)
  NO_OPTION(is_err_extension) NO_OPTION(is_noise_optimize) NO_OPTION(noise_size) NO_OPTION(paper)
  NO_OPTION(is_custom_area) NO_OPTION(tl_x) NO_OPTION(br_x) NO_OPTION(tl_y) NO_OPTION(br_y) NO_OPTION(is_size_check)
  NO_OPTION(page) NO_OPTION(blank_sensitivity) NO_OPTION(resolution) NO_OPTION(image_quality) NO_OPTION(is_exchange)
  NO_OPTION(is_split) NO_OPTION(is_anti_skew) NO_OPTION(is_custom_gamma) NO_OPTION(brightness) NO_OPTION(contrast)
  NO_OPTION(gamma) NO_OPTION(is_erase_black_frame) NO_OPTION(is_dark_sample) NO_OPTION(threshold)
  NO_OPTION(anti_noise_level) NO_OPTION(margin) NO_OPTION(bkg_fill_mode) NO_OPTION(is_anti_permeate)
  NO_OPTION(permeate_level) NO_OPTION(is_rid_hole) NO_OPTION(is_fill_color)
  NO_OPTION(is_ultrosonic) NO_OPTION(is_staple) NO_OPTION(scan_mode) NO_OPTION(scan_count) NO_OPTION(direction)
  NO_OPTION(is_rotate_bkg_180) NO_OPTION(is_check_dog_ear) NO_OPTION(is_check_askew)
  NO_OPTION(askew_range) NO_OPTION(binary_threshold) NO_OPTION(is_photo_mode) NO_OPTION(double_feed)
  NO_OPTION(is_wait_scan) NO_OPTION(feed_strength) NO_OPTION(time_to_sleep) NO_OPTION(is_auto_strength)
  NO_OPTION(feed_strength_value) NO_OPTION(reverse_bw) NO_OPTION(is_rid_hole_l) NO_OPTION(search_hole_range_l)
  NO_OPTION(is_rid_hole_r) NO_OPTION(search_hole_range_r) NO_OPTION(is_rid_hole_t) NO_OPTION(search_hole_range_t)
  NO_OPTION(is_rid_hole_b) NO_OPTION(search_hole_range_b) NO_OPTION(fold_type) NO_OPTION(discardblank)
  NO_OPTION(ex_multiout_type) NO_OPTION(ex_auto_color) NO_OPTION(ex_pixel_type) NO_OPTION(ex_sharpen)
  NO_OPTION(ex_paper) NO_OPTION(ex_paper_lateral) NO_OPTION(ex_auto_paper_size) 
  NO_OPTION(ex_direction) NO_OPTION(ex_duplex) NO_OPTION(ex_fill_background) NO_OPTION(ex_discard_blank_page)
  NO_OPTION(ex_discard_blank_receipt) NO_OPTION(ex_page_fold) NO_OPTION(ex_color_filter) NO_OPTION(ex_color_enhance)
  NO_OPTION(ex_final_compression) NO_OPTION(ex_final_format) NO_OPTION(ex_serial_number) 
  NO_OPTION(ex_rid_hole) NO_OPTION(ex_sleep_time) NO_OPTION(ex_firmware_version)
  NO_OPTION(ex_device_ip)
  int get_option_dog_ear_size() override { return offered("dog_ear_size"); }
  // Asked of the script at each call, so an option added or removed later shows without opening
  // the scanner again.
  int get_option_search_hole_range() override { return offered("search_hole_range"); }
  int get_option_ex_max_size_crop() override { return offered("ex_max_size_crop"); }
  int get_option_ex_wait_scan() override { return offered("ex_wait_scan"); }
  int get_option_ex_8105() override { return offered("ex_8105"); }
  bool false_query() override { return false; }
  bool ui_show_setting(host_window_handle, bool, bool) override {
    std::lock_guard<std::mutex> l(script.lock);
    // No window appears. The call is counted and answered, and a test sends the events of a
    // closing window itself.
    ++script.ui_setting_calls;
    return script.ui_setting_result;
  }
  bool ui_show_progress(host_window_handle, bool) override { return true; }
  void ui_hide() override {}
  bool ui_supported() override {
    std::lock_guard<std::mutex> l(script.lock);
    return script.ui_supported;
  }
  void set_transfer_mechanism(int mechanism) override {
    // This copy sets the row order of the pages made from now on; the one in the script lets a
    // test see what was asked for.
    mechanism_ = mechanism;
    std::lock_guard<std::mutex> l(script.lock);
    script.mechanism = mechanism;
  }
  void set_compression(int compression, uint64_t) override {
    std::lock_guard<std::mutex> l(script.lock);
    script.compression = compression;
  }
  int get_custom_data(char* buffer, size_t* length) override {
    std::lock_guard<std::mutex> l(script.lock);
    if (script.custom_data.empty()) return SCANNER_ERR_NO_DATA;
    // The buffer must have room for the NUL as well: a text of 19 bytes needs a length of at least
    // 20. Otherwise, or without a buffer, *length asks for 19 + 4 = 23. After a copy it holds 19,
    // without the NUL.
    if (script.custom_data.size() < *length && buffer) {
      memcpy(buffer, script.custom_data.c_str(), script.custom_data.size() + 1);
      *length = script.custom_data.size();
      return 0;
    }
    *length = script.custom_data.size() + 4;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  int set_custom_data(const char* text) override {
    std::lock_guard<std::mutex> l(script.lock);
    script.custom_data_set = text;
    return 0;
  }

 private:
  ~fake_invoker() override {
    // The thread uses this object, so it must end before the members go. stop_ is not set here, so
    // without an earlier stop() the remaining pages are still made first. The queue then needs no
    // lock.
    if (scan_.joinable()) scan_.join();
    for (IScanImg* p : queue_) p->release();
  }
  std::atomic<int> refs_{1};
  std::mutex queue_lock_;  // queue_, running_, stop_
  std::condition_variable changed_;
  std::deque<IScanImg*> queue_;
  bool running_ = false;
  bool stop_ = false;
  // Until a mechanism is set, pages are stored bottom row first.
  int mechanism_ = TRANSFER_NATIVE;
  std::thread scan_;
};

}  // namespace

FAKE_API fake_script* fake_sane_script() { return &script; }

FAKE_API int initialize(int) {
  std::lock_guard<std::mutex> l(script.lock);
  ++script.initialize_calls;
  return script.initialize_result;
}

FAKE_API int open_scanner(int, ISaneInvoker** out, bool show_error) {
  // A null out is refused before the call is counted.
  if (!out) return SCANNER_ERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> l(script.lock);
  ++script.open_calls;
  if (show_error) ++script.open_calls_showing_error;
  // Counts down one at each call and comes before open_status, so that status shows only after
  // these answers are used up. *out is left alone here.
  if (script.not_found_answers > 0) {
    --script.not_found_answers;
    return SCANNER_ERR_DEVICE_NOT_FOUND;
  }
  if (script.open_status != 0) {
    *out = nullptr;
    return script.open_status;
  }
  *out = new fake_invoker();
  return 0;
}

FAKE_API bool is_scanner_online(int) { return true; }

FAKE_API int uninitialize(int) {
  std::lock_guard<std::mutex> l(script.lock);
  ++script.uninitialize_calls;
  return 0;
}

FAKE_API void log_info(const wchar_t* text, int) {
  std::string line;
  // One character for each wide one: anything beyond ASCII becomes a question mark, so logged
  // lines can be compared as plain strings.
  for (const wchar_t* p = text; *p; ++p) line.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  std::lock_guard<std::mutex> l(script.lock);
  script.log.push_back(line);
}
