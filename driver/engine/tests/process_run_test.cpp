// The processing run: which stages run, in which order, with which argument.
#include "test_scanner.h"

#include <sys/stat.h>

namespace engine_test {
namespace {

namespace model_code = kx::edition::model_code;

// Gives the tests a way to run a complete scan and get back the processing stages as
// "name:argument" texts in the order they ran.
class ProcessRun : public engine_fixture {
 protected:
  // Clears what the previous scan left, runs one and waits for its end. A test can therefore scan
  // several times with the same scanner and compare each run by itself, as long as it reads the
  // recorder before scanning again.
  std::vector<std::string> scan(test_scanner& s, int images = 1) {
    {
      // The stage list is guarded by a lock because an asynchronous scan can add to it from
      // another thread.
      std::lock_guard<std::mutex> lock(pipeline().lock);
      pipeline().stages.clear();
    }
    // Must come before the start: a finish event left from an earlier scan would satisfy the wait
    // below at once.
    recorder::instance().reset();
    scan_script script;
    script.images = images;
    s.set_script(script);
    s.set_async(true);
    s.start(IO_CTRL_CODE_START, nullptr, nullptr);
    // The scan runs asynchronously, so the stage list is complete only after this event.
    EXPECT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
    return recorded_stages();
  }
  using stages = std::vector<std::string>;
};

TEST_F(ProcessRun, TheHostRunsOnlyTheToneStageForTheFremoFamily) {
  test_scanner s(5, model_code::fremo);
  s.set_bits(prc::filter, 1);
  s.set_bits(prc::rid_grid, 1);
  // Filter and grid removal are both switched on, yet neither shows up as a host stage for this
  // model.
  EXPECT_EQ(scan(s), (stages{"adjust_color:0"}));
}

// Changes one scanner step by step, so each expectation depends on the settings left by the steps
// before it.
TEST_F(ProcessRun, CindraStagesFollowTheOptions) {
  test_scanner s(0, model_code::cindra);
  s.set_bits(prc::filter, 1);
  s.set_bits(prc::sharpen, 2);
  s.set_custom_gamma(true);
  // Dropping a colour makes the device capture colour: a three-channel tone table.
  EXPECT_EQ(scan(s), (stages{"auto_crop:200", "filter", "adjust_color:768", "sharpen"}));
  s.set_bits(prc::filter, 0);
  // The argument of adjust_color is the size of the tone table: 768 is three channels of 256
  // entries, 256 a single channel, and 0 means that no custom gamma is set.
  EXPECT_EQ(scan(s), (stages{"auto_crop:200", "adjust_color:256", "sharpen"}));

  // Quality first at 300 dpi: crop at 200, then the resize to 200 dpi pages.
  s.set_bits(prc::filter, 0);
  s.set_bits(prc::sharpen, 0);
  s.set_custom_gamma(false);
  s.set_resolution(300, 1);
  EXPECT_EQ(scan(s), (stages{"auto_crop:200", "resolution_change:200", "adjust_color:0"}));

  // A device that captures 300 dpi itself needs no resize.
  s.set_firmware_dpi(true, false);
  EXPECT_EQ(scan(s), (stages{"auto_crop:300", "adjust_color:0"}));
  s.set_firmware_dpi(false, true);
  s.set_resolution(600, 1);
  EXPECT_EQ(scan(s), (stages{"auto_crop:600", "adjust_color:0"}));
}

TEST_F(ProcessRun, SpeedFirstEnlargesThePagesAfterTheCrop) {
  test_scanner s(0, model_code::cindra);
  s.set_resolution(600, 0);
  s.set_async(true);
  scan(s);
  const auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
  ASSERT_EQ(images.size(), 1u);
  // Going from 200 to 600 dpi enlarges by 3, so the 64 by 32 page arrives as 192 by 96.
  EXPECT_EQ(images[0].params.pixels_per_line, 64 * 3);
  EXPECT_EQ(images[0].params.lines, 32 * 3);
}

TEST_F(ProcessRun, MultiOutputComesLastAndSplitCountsEveryImage) {
  test_scanner s(0, model_code::cindra);
  s.set_bits(prc::mode, 2);
  s.set_multiout(true, 0);
  s.set_bits(prc::split, 1);
  s.set_bits(prc::permeate_level, 2);
  s.set_bits(prc::anti_permeate, 1);
  // Both images pass through the same five stages. Only the split argument moves, from 1 to 2,
  // because it is the running number of the image within the scan.
  EXPECT_EQ(scan(s, 2), (stages{"auto_crop:200", "adjust_color:0", "anti_inflow:25", "split:1",
                                "multi_out:0", "auto_crop:200", "adjust_color:0", "anti_inflow:25",
                                "split:2", "multi_out:0"}));
}

// Fills four tables with different curves, so a mixed-up channel or a skipped master step changes
// the result.
TEST_F(ProcessRun, ColourToneTableMapsThroughTheMasterTable) {
  test_scanner s(0, model_code::cindra);
  s.set_bits(prc::mode, 2);
  s.set_custom_gamma(true);
  std::vector<uint8_t> gamma(kx_scanner::custom_gamma_size, 0);
  for (int i = 0; i < 256; ++i) {
    // The data begins with 32 bytes that are not curve entries, followed by tables of 256 bytes
    // each. The first table stays zero here.
    gamma[32 + 256 + i] = static_cast<uint8_t>(255 - i);  // master: inversion
    gamma[32 + 512 + i] = static_cast<uint8_t>(i);        // third: identity
    gamma[32 + 768 + i] = static_cast<uint8_t>(i / 2);    // fourth
    gamma[32 + 1024 + i] = 7;                             // fifth
  }
  unsigned len = static_cast<unsigned>(gamma.size());
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_SET_CUSTOM_GAMMA, gamma.data(), &len), 0);
  EXPECT_EQ(scan(s), (stages{"auto_crop:200", "adjust_color:768"}));
  ASSERT_EQ(last_tone.size(), 768u);
  // The finished table interleaves three channels, so level 100 starts at index 300. Each
  // channel's curve is applied first and the master inverts the result. The first channel takes
  // the fifth table, 7 to 248, the second the fourth, 100 to 50 to 205, and the third takes the
  // third, 100 to 155.
  EXPECT_EQ(last_tone[3 * 100], 255 - 7);
  EXPECT_EQ(last_tone[3 * 100 + 1], 255 - 50);
  EXPECT_EQ(last_tone[3 * 100 + 2], 255 - 100);
}

TEST_F(ProcessRun, JpegPagesCarryTheScanResolution) {
  test_scanner s(0, model_code::cindra);
  s.set_resolution(300, 1);
  int jpeg = 13;
  unsigned len = 4;
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT, &jpeg, &len), 0);
  scan(s);
  const auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
  ASSERT_EQ(images.size(), 1u);
  const std::vector<uint8_t>& bytes = images[0].image;
  // SOI, then the JFIF APP0 segment: units at 13, densities at 14 and 16.
  ASSERT_GE(bytes.size(), 18u);
  ASSERT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 11), std::string("JFIF\0", 5));
  // Unit 1 means dots per inch. The densities are big-endian, so 300 is stored as the bytes 1 and
  // 44.
  EXPECT_EQ(bytes[13], 1);
  EXPECT_EQ(bytes[14] << 8 | bytes[15], 300);
  EXPECT_EQ(bytes[16] << 8 | bytes[17], 300);
}

TEST_F(ProcessRun, LaterPagesOfARawImageTakeNewIdsAndAnUnencodablePageEndsTheHandOver) {
  test_scanner s(0, model_code::cindra);
  s.set_multiout(true, 1);
  // Sets the width of the additional page only: the first one keeps its 64 pixels.
  pipeline().member_width = 16;
  scan(s);
  auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].params.pixels_per_line, 64);
  EXPECT_EQ(images[1].params.pixels_per_line, 16);
  EXPECT_EQ(images[1].image_id, images[0].image_id + 1);
  // The length of the finish event carries the scan's result code, with 0 for success.
  EXPECT_EQ(recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front().len, 0u);

  // Wider than any JPEG can be: the page before it still goes out.
  int jpeg = 13;
  unsigned len = 4;
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT, &jpeg, &len), 0);
  // JPEG stores its dimensions in 16 bits, so 65535 is the most a width can be. The second page
  // fails to encode, and the finish event then reports NO_DATA.
  pipeline().member_width = 70000;
  scan(s);
  images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_GE(images[0].image.size(), 2u);
  EXPECT_EQ(images[0].image[0], 0xFF);  // a JPEG stream
  EXPECT_EQ(images[0].image[1], 0xD8);
  EXPECT_EQ(recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front().len,
            static_cast<unsigned>(SCANNER_ERR_NO_DATA));
}

TEST_F(ProcessRun, ADistortionTestTakesTheFirstImageWithoutStagesAndTheNextRunsThemAll) {
  test_scanner s(0, model_code::cindra);
  uint8_t on = 1;
  unsigned len = 1;
  // The test family's own one-sheet start only records; the request stays set.
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_START_TEST_SCAN, &on, &len), 0);
  // Two images are scanned but the stages appear once. The first image uses up the pending test
  // request and skips them, and the second is processed as usual. Both are still delivered.
  EXPECT_EQ(scan(s, 2), (stages{"auto_crop:200", "adjust_color:0"}));
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 2u);
}

TEST_F(ProcessRun, TheLargestSizesOnACindraWithSixHundredDpiFirmwareLeaveThePagesUnprocessed) {
  test_scanner s(0, model_code::cindra);
  s.set_firmware_dpi(false, true);
  for (uint16_t paper : {52, 54}) {
    s.set_twain_paper(paper);
    // The stage list is empty, but the image must still be handed over.
    EXPECT_EQ(scan(s), stages{}) << paper;
    EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 1u) << paper;
  }
  // The paper is still 54 from the last pass of the loop, so clearing the firmware flag is what
  // brings the stages back.
  s.set_firmware_dpi(false, false);
  EXPECT_EQ(scan(s), (stages{"auto_crop:200", "adjust_color:0"}));
  test_scanner hovra(0, model_code::hovra);
  hovra.set_firmware_dpi(false, true);
  hovra.set_twain_paper(54);
  // The same flag and paper on another model leave the stages in place, so the exception depends
  // on the model as well.
  EXPECT_EQ(scan(hovra), (stages{"auto_crop:200", "adjust_color:0"}));
}

TEST_F(ProcessRun, StageDumpsNameTheImageAndTheStage) {
  const std::string folder = std::string(getenv("KX_TEST_ROOT") ? getenv("KX_TEST_ROOT") : "/tmp") +
                             "/stage-dumps";
  // The result is ignored because the folder may already exist. If it can't be created, the checks
  // below fail.
  mkdir(folder.c_str(), 0700);
  test_scanner s(0, model_code::cindra);
  s.set_dump_folder(folder);
  scan(s);
  struct stat st;
  // The prefix 001 is the image number. Besides the two stages that ran, a dump is expected for
  // the decoded input and one for the final page.
  for (const char* name : {"/001_decode.jpg", "/001_auto_crop.jpg", "/001_adjust_color.jpg",
                           "/001_final.jpg"})
    EXPECT_EQ(stat((folder + name).c_str(), &st), 0) << name;
}

}  // namespace
}  // namespace engine_test
