// The hand-written golden exchanges of sim/cindra/golden, replayed from the
// host's side against the emulated device byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "cindra_host.h"
#include "golden_transcript.h"
#include "sheet_image.h"

namespace {

using namespace cindra_test;

// Runs once for each transcript; the parameter is a file name inside CINDRA_GOLDEN_DIR.
class golden_test : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }
};

// Both sides of a sheet image: the front in the right half, the back in the left.
void expect_sheet(const std::vector<uint8_t>& jpeg, int sheet, int side_width, int height) {
  // Checks the decoded size and both markers. Unlike the loop in the device tests it insists on a
  // printed back, so it suits two-sided sheets only. The assertions end this helper, not the
  // calling test.
  cv::Mat img = cv::imdecode(jpeg, cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(img.cols, 2 * side_width);
  EXPECT_EQ(img.rows, height);
  int s = 0, side = -1;
  cv::Mat front = img(cv::Rect(img.cols / 2, 0, img.cols / 2, img.rows)).clone();
  cv::Mat back = img(cv::Rect(0, 0, img.cols / 2, img.rows)).clone();
  ASSERT_TRUE(kxsim::cindra::read_side_marker(front.data, front.cols, front.rows, front.channels(),
                                              front.step, s, side));
  EXPECT_EQ(s, sheet);
  EXPECT_EQ(side, 0);
  ASSERT_TRUE(kxsim::cindra::read_side_marker(back.data, back.cols, back.rows, back.channels(),
                                              back.step, s, side));
  EXPECT_EQ(s, sheet);
  EXPECT_EQ(side, 1);
}

TEST_P(golden_test, device_answers_every_in_half) {
  // The transcript supplies both halves of the test: the scenario fields for the device and the
  // exchanges that replay runs over the open handle. Images met on the way come back in r.blobs
  // under their names.
  kxsim::golden::transcript t;
  std::string error;
  ASSERT_TRUE(kxsim::golden::load(std::string(CINDRA_GOLDEN_DIR) + "/" + GetParam(), t, &error))
      << error;
  host h;
  ASSERT_TRUE(h.plug(t.device));
  auto r = kxsim::golden::replay(t, h.h());
  EXPECT_TRUE(r.ok) << t.title << ": " << r.failure;
  // Bytes left over would mean that the device sent more than the transcript lists.
  EXPECT_EQ(kxsim::pending(device_id, kxsim::cindra::endpoint_in), 0u);
  EXPECT_TRUE(kxsim::violations(device_id).empty()) << kxsim::violations(device_id).front();
  // Image sizes: A4 colour at 200 dpi, A5 gray at 300 dpi, A6 colour at 200 dpi.
  if (GetParam() == "start_one_page.golden") expect_sheet(r.blobs["sheet1"], 1, 1654, 2339);
  // The width is that of one side, so the JPEG itself is 2 * 1748 = 3496 columns wide.
  if (GetParam() == "condition_jam.golden") expect_sheet(r.blobs["sheet1"], 1, 1748, 2480);
  if (GetParam() == "stop_scan.golden") expect_sheet(r.blobs["sheet1"], 1, 827, 1165);
}

// Lists the directory at run time, so a new .golden file becomes a test without a change here.
std::vector<std::string> golden_files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(CINDRA_GOLDEN_DIR))
    if (e.path().extension() == ".golden") names.push_back(e.path().filename().string());
  // A directory is read in no defined order; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(files, golden_test, ::testing::ValuesIn(golden_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // extension is cut off and other characters become '_'. The results
                           // must stay unique: a-b.golden and a_b.golden would collide.
                           std::string n = info.param.substr(0, info.param.find('.'));
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A device that answers differently must fail the replay: the transcripts
// are not vacuous.
TEST(golden_replay, a_different_answer_is_a_mismatch) {
  // A plain TEST has no fixture to reset the emulator, so it does so itself at both ends.
  kxsim::reset();
  kxsim::golden::transcript t;
  std::string error;
  ASSERT_TRUE(kxsim::golden::load(std::string(CINDRA_GOLDEN_DIR) + "/device_queries.golden", t, &error));
  // Changes only the device; the expected bytes in the transcript stay as they are.
  t.device["counters"]["scanned"] = 1235;
  host h;
  ASSERT_TRUE(h.plug(t.device));
  auto r = kxsim::golden::replay(t, h.h());
  EXPECT_FALSE(r.ok);
  // 1235 is 0x04d3, sent with the low byte first as d3 04. Finding it in the message shows that
  // the replay failed on this counter and not on something else.
  EXPECT_NE(r.failure.find("d3 04"), std::string::npos) << r.failure;
  kxsim::reset();
}

}  // namespace
