// The text-direction binding over stand-in libraries in a folder named as the
// driver's: the detected direction turns each page, a page without a
// detected direction stays as it is whatever came before it, missing
// libraries leave every page unturned, and loading and releasing from
// another thread never meets a page being examined.
#include "edition.h"
#include "pipeline/pipeline_processor.h"
#include "platform/driver_paths.h"
#include "text_direction_stub/stub_image.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace model_code = kx::edition::model_code;
using kx::pipeline::pipeline_processor;

constexpr const char* stub_folder = TEXT_DIRECTION_STUB_DIR;

// A 30 x 20 gray page whose first byte chooses the stand-in's answer, with a
// black dot at (25, 2) that shows how the page was turned.
cv::Mat page_answering(uint8_t first, int channels = 1) {
  cv::Mat page(20, 30, channels == 3 ? CV_8UC3 : CV_8UC1, cv::Scalar::all(200));
  page.data[0] = first;
  page(cv::Rect(25, 2, 1, 1)).setTo(cv::Scalar::all(0));
  return page;
}

cv::Point dot_of(const cv::Mat& page) {
  cv::Point at(-1, -1);
  cv::Mat gray = page;
  cv::minMaxLoc(gray, nullptr, nullptr, &at, nullptr);
  return at;
}

// Holds the image-processing stand-in loaded, so its record outlives the
// binding's loads and releases.
class stub_library {
 public:
  stub_library() : handle_(dlopen((std::string(stub_folder) + "/libRyImgProc.so").c_str(), RTLD_NOW)) {
    if (handle_)
      record_ = reinterpret_cast<stub_record (*)()>(dlsym(handle_, "text_direction_stub_record"));
  }
  ~stub_library() {
    if (handle_) dlclose(handle_);
  }
  bool ok() const { return record_ != nullptr; }
  stub_record record() const { return record_(); }

 private:
  void* handle_;
  stub_record (*record_)() = nullptr;
};

class text_direction : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = get_driver_module_path();
    use_folder(stub_folder);
  }
  void TearDown() override { set_driver_module_path(saved_.empty() ? nullptr : saved_.c_str()); }
  static void use_folder(const std::string& folder) {
    set_driver_module_path((folder + "/libscanner.so").c_str());
  }

  std::string saved_;
  pipeline_processor processor_{model_code::brelo, true};
};

TEST_F(text_direction, each_detected_direction_turns_its_page_and_an_undetected_page_stays) {
  ASSERT_EQ(processor_.load_text_direction_ocr(), SCANNER_ERR_OK);
  const struct {
    uint8_t first;
    cv::Size size;
    cv::Point dot;
  } rows[] = {
      {10, {30, 20}, {25, 2}},  // upright
      {20, {20, 30}, {2, 4}},   // a quarter turn back
      {30, {20, 30}, {17, 25}}, // a quarter turn on
      {40, {30, 20}, {4, 17}},  // upside down
      {77, {30, 20}, {25, 2}},  // no direction found
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.first));
    processor_.pages() = {page_answering(row.first)};
    processor_.ocr_auto_text_direction();
    ASSERT_EQ(processor_.pages().size(), 1u);
    EXPECT_EQ(processor_.pages()[0].size(), row.size);
    EXPECT_EQ(dot_of(processor_.pages()[0]), row.dot);
  }

  // A page without a detected direction after a turned one is not turned
  // like it, in one record and across records.
  processor_.pages() = {page_answering(30), page_answering(77)};
  processor_.ocr_auto_text_direction();
  ASSERT_EQ(processor_.pages().size(), 2u);
  EXPECT_EQ(processor_.pages()[0].size(), cv::Size(20, 30));
  EXPECT_EQ(processor_.pages()[1].size(), cv::Size(30, 20));
  EXPECT_EQ(dot_of(processor_.pages()[1]), cv::Point(25, 2));
  processor_.pages() = {page_answering(77)};
  processor_.ocr_auto_text_direction();
  EXPECT_EQ(dot_of(processor_.pages()[0]), cv::Point(25, 2));

  // Released: pages pass as they are.
  processor_.free_text_direction_ocr();
  processor_.pages() = {page_answering(40)};
  processor_.ocr_auto_text_direction();
  ASSERT_EQ(processor_.pages().size(), 1u);
  EXPECT_EQ(dot_of(processor_.pages()[0]), cv::Point(25, 2));
}

TEST_F(text_direction, pages_are_handed_over_top_down_as_gray_or_blue_green_red_with_their_row_step) {
  stub_library stub;
  ASSERT_TRUE(stub.ok()) << dlerror();
  ASSERT_EQ(processor_.load_text_direction_ocr(), SCANNER_ERR_OK);
  EXPECT_EQ(stub.record().managers, 1u);

  // A part of a wider page: its rows keep the wider page's step.
  cv::Mat wide(40, 64, CV_8UC1, cv::Scalar(200));
  processor_.pages() = {wide(cv::Rect(3, 5, 30, 20))};
  processor_.ocr_auto_text_direction();
  stub_record r = stub.record();
  EXPECT_EQ(r.info.type, 2u);
  EXPECT_EQ(r.info.origin, 1u);
  EXPECT_EQ(r.info.width, 30u);
  EXPECT_EQ(r.info.height, 20u);
  EXPECT_EQ(r.info.width_step, 64u);

  processor_.pages() = {page_answering(10, 3)};
  processor_.ocr_auto_text_direction();
  r = stub.record();
  EXPECT_EQ(r.info.type, 3u);
  EXPECT_EQ(r.info.width_step, 90u);

  processor_.free_text_direction_ocr();
  EXPECT_EQ(stub.record().managers, 0u);
}

TEST_F(text_direction, missing_libraries_leave_every_page_unturned) {
  const std::string empty = std::string(getenv("KX_TEST_ROOT") ? getenv("KX_TEST_ROOT") : "/tmp") +
                            "/no-libraries";
  mkdir(empty.c_str(), 0700);
  use_folder(empty);
  EXPECT_EQ(processor_.load_text_direction_ocr(), SCANNER_ERR_INSUFFICIENT_MEMORY);
  processor_.pages() = {page_answering(40), page_answering(30)};
  processor_.ocr_auto_text_direction();
  ASSERT_EQ(processor_.pages().size(), 2u);
  for (const cv::Mat& page : processor_.pages()) EXPECT_EQ(dot_of(page), cv::Point(25, 2));

  // No driver folder known at all: nothing is looked for elsewhere.
  set_driver_module_path(nullptr);
  EXPECT_EQ(processor_.load_text_direction_ocr(), SCANNER_ERR_INSUFFICIENT_MEMORY);
}

TEST_F(text_direction, loading_and_releasing_on_another_thread_never_meets_a_page_in_detection) {
  stub_library stub;
  ASSERT_TRUE(stub.ok()) << dlerror();
  std::atomic<bool> done{false};
  std::thread options([&] {
    for (int i = 0; i < 1000; ++i) {
      processor_.load_text_direction_ocr();
      processor_.free_text_direction_ocr();
    }
    done = true;
  });
  int turned = 0, unturned = 0;
  while (!done) {
    processor_.pages() = {page_answering(30)};
    processor_.ocr_auto_text_direction();
    ASSERT_EQ(processor_.pages().size(), 1u);
    const cv::Point dot = dot_of(processor_.pages()[0]);
    if (dot == cv::Point(17, 25))
      ++turned;
    else if (dot == cv::Point(25, 2))
      ++unturned;
    else
      ADD_FAILURE() << "a page half handled";
  }
  options.join();
  EXPECT_GT(turned + unturned, 0);
  EXPECT_EQ(stub.record().managers, 0u);
}

}  // namespace
