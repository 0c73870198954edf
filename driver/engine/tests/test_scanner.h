// A test model family: a kx_scanner whose reading loop makes raw images on
// demand, a fake image pipeline that decodes them (optionally slowly or by
// throwing), and a recorder of the events the scanner sends.
#pragma once

#include "edition.h"
#include "engine/image_id.h"
#include "engine/kx_scanner_object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine_test {

using std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

// What the fake pipeline does; shared by every processor it makes.
struct pipeline_control {
  // Guards the stage list only. The numbers below it are atomic because a test changes or reads
  // them while the image thread is running.
  std::mutex lock;
  std::vector<std::string> stages;  // "name" or "name:argument", in call order
  std::atomic<int> delay_ms{0};
  std::atomic<int> throw_on{0};  // 1-based count of decodes; 0: never
  std::atomic<int> decodes{0};
  std::atomic<bool> throw_other{false};
  // multi_out: 0 only records; otherwise each page is followed by a gray
  // member one row high and this wide.
  std::atomic<int> member_width{0};
};
// A static local in an inline function is one object for the whole program, so the test files and
// the processors share the same settings.
inline pipeline_control& pipeline() {
  static pipeline_control c;
  return c;
}

inline void record_stage(const std::string& name) {
  std::lock_guard<std::mutex> lock(pipeline().lock);
  pipeline().stages.push_back(name);
}

// Returns a copy, so the caller can walk the list without holding the lock.
inline std::vector<std::string> recorded_stages() {
  std::lock_guard<std::mutex> lock(pipeline().lock);
  return pipeline().stages;
}

// The tone table of the last tone stage; written on the image thread and read
// after the scan has ended.
inline std::vector<uint8_t> last_tone;

// Raw images carry [width][height][channels] as 32-bit words, then pixels.
class fake_processor : public image_processor {
 public:
  using image_processor::image_processor;

  // Turns one raw image into one page, or fails in the way the test asked for. The delay comes
  // before the throw, so a failure can also be made to arrive late.
  int decode(int, const image_process_param&, const decode_hints&) override {
    // The count is raised first and the new value is kept: the first decode is 1, which is why a
    // throw_on of 0 never matches.
    const int n = ++pipeline().decodes;
    if (pipeline().delay_ms) std::this_thread::sleep_for(milliseconds(pipeline().delay_ms));
    if (pipeline().throw_on == n) {
      // An int is not derived from std::exception, so a handler for standard exceptions alone does
      // not catch it.
      if (pipeline().throw_other) throw 42;
      throw std::runtime_error("fake pipeline failure");
    }
    uint32_t dims[3];
    if (raw_data_.size() < sizeof(dims)) return SCANNER_ERR_NO_DATA;
    memcpy(dims, raw_data_.data(), sizeof(dims));
    const int type = dims[2] == 3 ? CV_8UC3 : CV_8UC1;
    // cv::Mat takes rows before columns, so the height in dims[1] comes first. A newly allocated
    // Mat has no gaps between its rows, which allows the single copy below.
    cv::Mat page(static_cast<int>(dims[1]), static_cast<int>(dims[0]), type);
    const size_t bytes = page.total() * page.elemSize();
    // Only too few bytes are an error. An image of 64 x 32 x 1 needs 12 + 2048 = 2060 bytes, and
    // padding behind the pixels is ignored.
    if (raw_data_.size() < sizeof(dims) + bytes) return SCANNER_ERR_NO_DATA;
    memcpy(page.data, raw_data_.data() + sizeof(dims), bytes);
    pages_.push_back(page);
    return SCANNER_ERR_OK;
  }
  distortion_result distortion_check() override { return {}; }
  // The resolution is cut to a whole number in the recorded name: 200.0 gives "auto_crop:200".
  void auto_crop(float dpi) override { record_stage("auto_crop:" + std::to_string(int(dpi))); }
  void resolution_change(float dpi) override {
    record_stage("resolution_change:" + std::to_string(int(dpi)));
  }
  void color_cast_correct() override { record_stage("color_cast_correct"); }
  void discard_blank() override { record_stage("discard_blank"); }
  void fade_back() override { record_stage("fade_back"); }
  void custom_crop() override { record_stage("custom_crop"); }
  void filter() override { record_stage("filter"); }
  void answer_sheet_filter_red() override { record_stage("answer_sheet_filter_red"); }
  void color_correction() override { record_stage("color_correction"); }
  void fold() override { record_stage("fold"); }
  void orientation() override { record_stage("orientation"); }
  void texture_remove() override { record_stage("texture_remove"); }
  void noise_detach() override { record_stage("noise_detach"); }
  void error_extension() override { record_stage("error_extension"); }
  void multi_out_red() override { record_stage("multi_out_red"); }
  void sharpen() override { record_stage("sharpen"); }
  void ocr_auto_text_direction() override { record_stage("ocr_auto_text_direction"); }
  void adjust_color(const uint8_t* table, int length) override {
    record_stage("adjust_color:" + std::to_string(length));
    // Copies the table because it belongs to the caller. A null table is recorded as a stage but
    // leaves the previous copy in place.
    if (table) last_tone.assign(table, table + length);
  }
  void anti_inflow(int level) override { record_stage("anti_inflow:" + std::to_string(level)); }
  void split(int counter) override { record_stage("split:" + std::to_string(counter)); }
  void auto_matic_color(int type) override {
    record_stage("auto_matic_color:" + std::to_string(type));
  }
  // With a member width set, pages A and B become A, gray, B, gray. The groups are built in a
  // second list and swapped in, because adding to pages_ while walking it would invalidate the
  // loop.
  void multi_out(int type) override {
    record_stage("multi_out:" + std::to_string(type));
    const int width = pipeline().member_width;
    if (!width) return;
    std::vector<cv::Mat> groups;
    for (const cv::Mat& page : pages_) {
      groups.push_back(page);
      groups.push_back(cv::Mat(1, width, CV_8UC1, cv::Scalar(128)));
    }
    pages_.swap(groups);
  }
  int load_text_direction_ocr() override { return SCANNER_ERR_OK; }
  void free_text_direction_ocr() override {}
};

inline std::unique_ptr<image_processor> make_fake_processor(int model, bool advanced) {
  return std::make_unique<fake_processor>(model, advanced);
}

// Holds copies of what the callback was given, so a test can examine an event after the callback
// has returned and even after the scanner is deleted. Image events fill the image, parameters and
// flag; other events fill the text.
struct event {
  int code;
  unsigned len;
  std::string text;
  uint32_t image_id;  // SCANNER_EVENT_IMAGE_OK only
  std::vector<uint8_t> image;
  SANE_Parameters params;
  uint32_t flag;
};

// Collects events of every scanner; a test waits for them with a limit.
class recorder {
 public:
  static recorder& instance() {
    static recorder r;
    return r;
  }

  // Has the plain function form a callback needs and passes the call to the one recorder. Events
  // of several scanners therefore land in the same list, in order of arrival.
  static int callback(kx_scanner* scanner, int code, void* data, unsigned* len, void*) {
    return instance().on_event(scanner, code, data, len);
  }

  // Also drops the scan-finished action, which may refer to local variables of a test that is
  // over.
  void reset() {
    std::lock_guard<std::mutex> lock(lock_);
    events_.clear();
    on_finished_ = nullptr;
    image_answer_ = 0;
  }

  int on_event(kx_scanner* scanner, int code, void* data, unsigned* len) {
    // A null length pointer is recorded as length 0.
    event e{code, len ? *len : 0u, std::string(), 0, {}, {}, 0};
    if (code == SCANNER_EVENT_IMAGE_OK) {
      const auto* img = static_cast<const scanner_image*>(data);
      e.image_id = img->id;
      e.params = img->header;
      e.flag = img->flag;
      e.image.assign(static_cast<const uint8_t*>(img->data),
                     static_cast<const uint8_t*>(img->data) + img->bytes);
    } else if (data) {
      // Data of an event other than an image is read as text ending in a null character.
      e.text = static_cast<const char*>(data);
    }
    // The action is copied under the lock but run after it is released. It may close the scanner,
    // and the closed event then enters on_event again on the same thread; with this non-recursive
    // mutex still held, that would deadlock.
    std::function<void(kx_scanner*)> finished;
    int answer;
    {
      std::lock_guard<std::mutex> lock(lock_);
      events_.push_back(e);
      if (code == SCANNER_EVENT_SCAN_FINISHED) finished = on_finished_;
      answer = image_answer_;
    }
    // Waiting tests are woken before the action runs, so a test can see the end of the scan while
    // the action is still at work.
    cond_.notify_all();
    if (finished) finished(scanner);
    // Only image events pass on the answer set by the test; the others return 0.
    return code == SCANNER_EVENT_IMAGE_OK ? answer : 0;
  }

  // Runs inside the scan-finished callback, on the thread that sends it.
  void on_finished(std::function<void(kx_scanner*)> action) {
    std::lock_guard<std::mutex> lock(lock_);
    on_finished_ = std::move(action);
  }
  void set_image_answer(int answer) {
    std::lock_guard<std::mutex> lock(lock_);
    image_answer_ = answer;
  }

  size_t count(int code) {
    std::lock_guard<std::mutex> lock(lock_);
    size_t n = 0;
    for (const event& e : events_) n += e.code == code;
    return n;
  }

  // Waits until `n` events of the code arrived; false after the limit.
  bool wait_for(int code, size_t n, milliseconds limit = milliseconds(10000)) {
    std::unique_lock<std::mutex> lock(lock_);
    // Counts from the last reset and not from the moment of the call. An event that arrived
    // earlier satisfies the wait at once, and a second scan without a reset in between needs n =
    // 2.
    return cond_.wait_for(lock, limit, [&] {
      size_t seen = 0;
      for (const event& e : events_) seen += e.code == code;
      return seen >= n;
    });
  }

  std::vector<event> events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }
  std::vector<event> events(int code) {
    std::vector<event> out;
    // The loop walks a copy taken under the lock, so filtering does not hold up threads that
    // report new events.
    for (const event& e : events())
      if (e.code == code) out.push_back(e);
    return out;
  }

 private:
  std::mutex lock_;
  std::condition_variable cond_;
  std::vector<event> events_;
  std::function<void(kx_scanner*)> on_finished_;
  int image_answer_ = 0;
};

// What the test family's reading loop does in one scan.
struct scan_script {
  int images = 1;
  bool until_cancel = false;  // ignore `images`, read until stopped
  int width = 64;
  int height = 32;
  int channels = 1;
  uint32_t pad_bytes = 0;  // extra raw bytes, to make images large
  int delay_ms = 0;        // between two images
  int end_status = SCANNER_ERR_OK;
  bool hold_io_lock = false;  // queue each image inside the io lock, as Fremo does
  int unplug_after = -1;      // images read before the device goes away
  int image_status = SANE_Image_Statu_OK;
  // The start looks only once the scan has ended, as a family's pause after
  // its start command outlasts a short scan on a fast host.
  bool ends_before_start_looks = false;
};

// The test thread calls start(), which prepares the scan and wakes the USB thread; that thread
// runs thread_handle_usb_read() by the script and hands the images to the base class for
// processing. The small setters open protected members of the base to the tests, and the overrides
// at the end record that they were called.
class test_scanner : public kx_scanner {
 public:
  explicit test_scanner(int kind = 0, int model = kx::edition::model_code::fremo)
      : kx_scanner(kind, "test scanner", nullptr, model) {
    set_event_callback(recorder::callback);
    set_mode(1);  // gray: pages leave as they were decoded
  }
  // Closing has to happen here and not in the base destructor: by then the script and its lock
  // would be gone, and virtual calls would no longer reach this class.
  ~test_scanner() override { close(true); }

  // The reading loop copies the script when a scan begins, so a change made during a scan shapes
  // the next one.
  void set_script(const scan_script& s) {
    std::lock_guard<std::mutex> lock(script_lock_);
    script_ = s;
  }
  int starts() const { return starts_; }
  void set_mode(unsigned mode) { image_prc_param_.set(prc::mode, mode); }
  void set_paper(unsigned paper) { image_prc_param_.set(prc::paper, paper); }
  void set_multiout(bool on, unsigned type) {
    is_multiout_ = on;
    image_prc_param_.set(prc::multi_out, type);
  }
  void set_memory_limit(uint64_t mb) { memory_size_ = mb; }
  void set_bits(prc_field f, unsigned v) { image_prc_param_.set(f, v); }
  void set_resolution(int dpi, int quality) {
    resolution_ = dpi;
    is_quality_ = quality;
  }
  void set_custom_gamma(bool on) { is_custom_gamma_ = on; }
  void set_firmware_dpi(bool dpi_300, bool dpi_600) {
    firmware_sup_dpi_300 = dpi_300;
    firmware_sup_dpi_600 = dpi_600;
  }
  void set_dump_folder(const std::string& folder) { dump_folder_ = folder; }
  void set_twain_paper(uint16_t code) { twain_paper_ = code; }
  uint64_t memory_limit() const { return memory_size_; }
  bool advanced() const { return isx86_Advan_; }
  const std::string& temp_folder() const { return temp_folder_; }
  const std::string& dump_folder() const { return dump_folder_; }
  void set_wait_paper_support(bool on) { firmware_sup_wait_paper_ = on; }
  int raw_count() const { return raw_img_cnt_; }
  int final_count() const { return final_img_cnt_; }
  // True only when neither thread has work, which is the state before a scan and after its end.
  bool both_threads_waiting() const { return usb_thread_waiting() && image_thread_waiting(); }
  // Calls the base class's packing step directly, so a test can check one final image without
  // running a scan.
  int pack(const final_image_queue::header& head, const uint8_t* data, bool bw_member = false) {
    return save_final_image(head, data, SANE_Image_Statu_OK, bw_member);
  }
  usb_image alloc(uint32_t size) { return alloc_usb_image(size); }
  int save(const usb_image& image) { return save_usb_data(image); }

  // What a family's start does around the device commands.
  int start(unsigned, void*, unsigned*) override {
    bool busy = false;
    // If this sets busy, the previous scan still has something to report and its answer becomes
    // the result of this start. Leaving before anything is cleared keeps the queued pages
    // readable.
    const int ret = wait_prev_scan_images(busy);
    if (busy) return ret;
    // Has to come before the wake. The reading loop checks this flag first, so one left over from
    // a stop would end the new scan before its first image.
    user_cancel_ = false;
    clear_queues();
    image_process_param block{};
    build_image_process_param(block);
    // Counts real scans: starts that were answered above do not get here.
    ++starts_;
    bool end_first = false;
    {
      std::lock_guard<std::mutex> lock(script_lock_);
      end_first = script_.ends_before_start_looks;
    }
    // Comes after the flag, the queues and the parameters are ready, because the reading loop may
    // run from this point on.
    wake_usb_thread();
    if (end_first) {
      // The limit lets the test fail instead of hanging if a thread does not return to waiting.
      const auto limit = clock_type::now() + std::chrono::seconds(30);
      while (!(usb_thread_waiting() && image_thread_waiting()) && clock_type::now() < limit)
        std::this_thread::sleep_for(milliseconds(1));
    }
    return wait_usb_thread_idle(SCANNER_ERR_OK);
  }

  // A family stops the device under the io lock after raising the flag.
  int stop() override {
    // The order matters when the reader holds the io lock for a whole save. If the lock were taken
    // first, this thread would wait for a reader that has not yet been told to stop.
    kx_scanner::stop();
    std::lock_guard<std::recursive_mutex> lock(io_lock_);
    ++stops_;
    return SCANNER_ERR_OK;
  }
  int stops() const { return stops_; }

  // One call is one scan. The loop reports its outcome only through status_, and it checks for a
  // cancel before each image, so an image already begun is still queued.
  void thread_handle_usb_read() override {
    scan_script s;
    {
      std::lock_guard<std::mutex> lock(script_lock_);
      // Works on a copy, so the lock is not held during the scan and set_script() does not block.
      s = script_;
    }
    for (int i = 0; s.until_cancel || i < s.images; ++i) {
      if (user_cancel_) {
        status_ = SCANNER_ERR_DEVICE_STOPPED;
        return;
      }
      // The default of -1 never equals the index. A value of 2 lets images 0 and 1 through and
      // fails in place of the third.
      if (i == s.unplug_after) {
        online_ = false;
        status_ = SCANNER_ERR_DEVICE_NOT_FOUND;
        return;
      }
      const uint32_t dims[3] = {static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height),
                                static_cast<uint32_t>(s.channels)};
      const uint32_t pixels = static_cast<uint32_t>(s.width * s.height * s.channels);
      // Starts unlocked and is taken only if the script asks for it. The guard also releases the
      // lock on the early return below.
      std::unique_lock<std::recursive_mutex> io(io_lock_, std::defer_lock);
      if (s.hold_io_lock) io.lock();
      usb_image img = alloc_usb_image(sizeof(dims) + pixels + s.pad_bytes);
      // When no buffer can be had the scan ends here without setting a status of its own.
      if (!img) return;
      uint32_t len = img->size();
      uint8_t* p = img->data(0, &len);
      // data() receives the address of len and may change it, so the size is checked again before
      // header and pixels are written.
      if (p && len >= sizeof(dims) + pixels) {
        memcpy(p, dims, sizeof(dims));
        // The cast keeps the low byte of i + k: image 3 starts with 3, 4, 5, and pixel 253 of it
        // is 0 again. Tests recognize a page by its first byte.
        for (uint32_t k = 0; k < pixels; ++k) p[sizeof(dims) + k] = static_cast<uint8_t>(i + k);
      }
      img->set_image_status(s.image_status);
      save_usb_data(img);
      // Released before the pause, so that stop() can get the lock between two images.
      if (io.owns_lock()) io.unlock();
      if (s.delay_ms) std::this_thread::sleep_for(milliseconds(s.delay_ms));
    }
    // A cancel wins over the scripted end. With an end_status of zero and no cancel, status_ stays
    // as it was.
    if (user_cancel_)
      status_ = SCANNER_ERR_DEVICE_STOPPED;
    else if (s.end_status)
      status_ = s.end_status;
  }

  int on_closing(bool) override { return SCANNER_ERR_OK; }
  int on_color_mode_changed(int&) override { return 0; }
  int on_paper_changed(int&) override { return 0; }
  int on_paper_check_changed(bool&) override { return 0; }
  int on_resolution_changed(int&) override { return 0; }
  // The overrides that call record() each leave a number of their own in calls, so a test can tell
  // which one a request reached. Those that simply return 0 leave no trace.
  int on_ultrasonic_check_changed(bool&) override { return record(0xC0DE133); }
  int on_staple_check_changed(bool&) override { return 0; }
  int on_skew_check_changed(bool&) override { return record(0xC0DE130); }
  int on_skew_check_level_changed(int& level) override {
    last_int = level;
    return record(0xC0DE131);
  }
  int get_feed_strength(int&) override { return 0; }
  int on_feed_strength_changed(int level) override {
    last_int = level;
    return record(0xC0DE12F);
  }
  int on_photo_mode_changed(bool&) override { return 0; }
  int on_auto_strength_changed(bool) override { return 0; }
  int on_feed_strength_value_changed(double) override { return 0; }
  int on_wait_scan_changed(bool& on) override {
    last_int = on;
    return record(0xC0DE149);
  }
  int set_cis_raw_test(bool on) override {
    // The switch is kept as 0 or 1 in last_int, the same field the numeric setters use, so it
    // shows only the latest value.
    last_int = on;
    return record(0xC0DE136);
  }
  int discard_prev_scan_data() override { return 0; }
  int set_serial_num(const std::string& sn) override {
    last_text = sn;
    return record(0xC0DE142);
  }
  int set_device_word1(int v) override {
    last_int = v;
    return record(0xC0DE140);
  }
  int get_device_word1(int& v) override {
    v = 11;
    return record(0xC0DE141);
  }
  int start_one_paper_test(unsigned, void*, unsigned*) override { return record(0xC0DE111); }
  int set_roller_num(unsigned, void*, unsigned*) override { return record(0xC0DE11A); }
  int get_history_count(unsigned, void*, unsigned*) override { return record(0xC0DE11B); }
  int get_scanner_paperon(int& on) override {
    on = 1;
    return record(0xC0DE11D);
  }
  int get_scan_is_sleep(int& awake) override {
    awake = 1;
    return 0;
  }
  int get_sleep_time(int& seconds) override {
    seconds = 600;
    return record(0xC0DE11F);
  }
  int set_sleep_time(int seconds) override {
    last_int = seconds;
    return record(0xC0DE11E);
  }
  int get_scanned_num(int& n) override {
    n = 1234;
    return record(0xC0DE12C);
  }
  int get_roller_num(int& n) override {
    n = 77;
    // Delivers a value together with a busy answer, so a test can tell whether the answer is
    // passed on and not replaced by success.
    return record(0xC0DE12E, SCANNER_ERR_DEVICE_BUSY);
  }
  int wake_from_sleep() override { return 0; }
  int get_device_log(std::string& log) override {
    log = "device log text";
    return record(0xC0DE127);
  }
  int set_device_word3(int v) override {
    last_int = v;
    return record(0xC0DE13C);
  }
  // The sum is 0xC0DF11E, which keeps this entry apart from the 0xC0DE11E that set_sleep_time()
  // records.
  int device_action1() override { return record(0xC0DE11E + 0x1000); }
  int update_firmware(const std::string& path) override {
    last_text = path;
    return record(0xC0DE12B);
  }
  int device_action2(unsigned, void*, unsigned*) override { return record(0xC0DE12D); }
  int set_device_word2(int v) override {
    last_int = v;
    return record(0xC0DE134);
  }
  int get_device_word2(int& v) override {
    v = 22;
    return record(0xC0DE135);
  }
  int set_devs_distortion_check_val(float v) override {
    // Stored in hundredths because last_int is a whole number: 1.5 becomes 150.
    last_int = static_cast<int>(v * 100);
    return record(0xC0DE13A);
  }
  int get_devs_distortion_check_val(float& v) override {
    v = 1.5f;
    return record(0xC0DE13B);
  }
  int set_auto_flat(int v) override {
    last_int = v;
    return record(0xC0DE13D);
  }
  // This and the two getters below return the same string, so changing serial changes all three
  // answers.
  std::string get_serial_num() override { return serial; }
  std::string get_vendor_serial_num() override { return serial; }
  std::string get_firmware_version() override { return serial; }

  // The recording side of the fake family.
  std::vector<unsigned> calls;
  int last_int = 0;
  std::string last_text;
  std::string serial = "SN0123";

 private:
  int record(unsigned what, int answer = SCANNER_ERR_OK) {
    // The list has no lock of its own, so these overrides should not be called from two threads at
    // once.
    calls.push_back(what);
    return answer;
  }

  // Needed because a test replaces the script on its own thread while the USB thread may be
  // copying it.
  std::mutex script_lock_;
  scan_script script_;
  std::atomic<int> starts_{0};
  std::atomic<int> stops_{0};
};

// Installs the fake pipeline and a clean recorder for each test.
class engine_fixture : public ::testing::Test {
 protected:
  // The pipeline settings, the recorder and the id counter outlive a test, so each one is put back
  // here. A new field in pipeline_control needs its reset here too, or its value carries over into
  // the next test.
  void SetUp() override {
    set_image_processor_factory(make_fake_processor);
    pipeline().delay_ms = 0;
    pipeline().throw_on = 0;
    pipeline().decodes = 0;
    pipeline().throw_other = false;
    pipeline().member_width = 0;
    {
      std::lock_guard<std::mutex> lock(pipeline().lock);
      pipeline().stages.clear();
    }
    last_tone.clear();
    recorder::instance().reset();
    reset_image_id();
  }
  void TearDown() override {
    // The scanners local to the test body are already destroyed at this point, so clearing the
    // recorder also removes their closing events.
    recorder::instance().reset();
    // The buffer allocator is shared by the scanners, so a test that replaced it must not pass it
    // on to the next.
    kx_scanner::set_buffer_allocator(nullptr);
  }

  // Reads every waiting final image; returns their byte vectors.
  static std::vector<std::vector<uint8_t>> drain(kx_scanner& s) {
    std::vector<std::vector<uint8_t>> out;
    for (;;) {
      unsigned len = 0;
      // A call without a buffer answers insufficient memory and puts the needed size in len. A
      // different answer, or a size of 0, means that no image is waiting and ends the loop.
      if (s.read_image_data(nullptr, &len) != SCANNER_ERR_INSUFFICIENT_MEMORY || len == 0) break;
      std::vector<uint8_t> page(len);
      unsigned got = len;
      // The buffer has exactly the size just reported, so one call takes the whole image and the
      // next round asks about the one behind it.
      s.read_image_data(page.data(), &got);
      out.push_back(page);
    }
    return out;
  }

  // Uses the steady clock, which changes to the system time do not affect, and drops fractions:
  // 999.9 ms counts as 999.
  static long long ms_since(clock_type::time_point t) {
    return std::chrono::duration_cast<milliseconds>(clock_type::now() - t).count();
  }
};

}  // namespace engine_test
