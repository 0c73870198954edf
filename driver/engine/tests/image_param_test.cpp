// The image-processing block a start builds from the option state.
#include "test_scanner.h"

namespace engine_test {
namespace {

// Checks how option state becomes an image_process_param block. Each test changes protected
// scanner state through the setters of block_scanner, calls build() and looks at the returned
// fields. build() also compares its result with the scanner's own img_param_, so every build
// checks that both copies agree. One scanner serves several builds in a test, so settings pile up
// and later expectations depend on the steps before them.
class block_scanner : public test_scanner {
 public:
  using test_scanner::test_scanner;

  image_process_param build() {
    image_process_param p{};
    build_image_process_param(p);
    // The comparison is bytewise, so it covers padding as well as fields.
    EXPECT_EQ(memcmp(&p, &img_param_, sizeof(p)), 0);
    return p;
  }
  void set(prc_field f, unsigned v) { image_prc_param_.set(f, v); }
  int& resolution() { return resolution_; }
  int& quality() { return is_quality_; }
  int& noise_level() { return anti_noise_level_; }
  bool& multiout() { return is_multiout_; }
  void side_holes(double top, double left) {
    is_rid_hole_t_ = true;
    rid_hole_range_t_ = top;
    is_rid_hole_l_ = true;
    rid_hole_range_l_ = left;
  }
  void custom_area(double x0, double y0, double x1, double y1) {
    is_custom_area_ = true;
    custom_area_[0] = x0;
    custom_area_[1] = y0;
    custom_area_[2] = x1;
    custom_area_[3] = y1;
  }
  int& double_feed() { return double_feed_mode_; }
};

class ImageParam : public engine_fixture {};

TEST_F(ImageParam, SpeedFirstScansHighResolutionsAt200Dpi) {
  block_scanner s;
  s.resolution() = 600;
  s.noise_level() = 8;
  s.quality() = 0;
  image_process_param p = s.build();
  EXPECT_EQ(p.resolution_dst, 200.0f);
  EXPECT_EQ(p.noise, 8);
  s.quality() = 1;
  p = s.build();
  EXPECT_EQ(p.resolution_dst, 600.0f);
  // Noise size scales with the output resolution, relative to 200 dpi: 8 * 600 / 200 = 24 here,
  // and 8 * 300 / 200 = 12 below.
  EXPECT_EQ(p.noise, 24);
  s.resolution() = 300;
  p = s.build();
  EXPECT_EQ(p.noise, 12);
  EXPECT_EQ(p.resolution_native, 200.0f);
}

TEST_F(ImageParam, ColourModeRules) {
  block_scanner s;
  s.set(prc::mode, 0);
  s.set(prc::filter, 2);
  s.set(prc::rid_grid, 1);
  image_process_param p = s.build();
  EXPECT_EQ(p.filter, 1);
  EXPECT_EQ(p.pixtype, 2);  // the device captures colour to drop it
  // The grid option set above has no effect in this mode.
  EXPECT_EQ(p.textureRemove, 0);

  s.set(prc::filter, 0);
  p = s.build();
  EXPECT_EQ(p.filter, 3);
  EXPECT_EQ(p.pixtype, 0);

  s.multiout() = true;
  s.set(prc::multi_out, 3);
  p = s.build();
  EXPECT_EQ(p.pixtype, 1);
  EXPECT_EQ(p.multioutputtype, 3);
  EXPECT_EQ(p.filter, 3);

  s.multiout() = false;
  s.set(prc::mode, 3);
  s.set(prc::noise_optimize, 1);
  p = s.build();
  EXPECT_EQ(p.pixtype, 2);
  EXPECT_EQ(p.detachnoise.is_detachnoise, 0);
}

TEST_F(ImageParam, SideHolesAndPaperLimits) {
  block_scanner s;
  s.side_holes(0.2, 0.6);
  image_process_param p = s.build();
  EXPECT_EQ(p.holeratio_top, 20);
  // Hole ranges become whole percentages with a ceiling of 50: 0.2 gives 20, while 0.6 would give
  // 60 and is held at 50.
  EXPECT_EQ(p.holeratio_left, 50);
  EXPECT_EQ(p.holeratio_right, 0);
  EXPECT_EQ(p.fillhole.is_fillhole, 1);
  EXPECT_EQ(p.fillhole.fillholeratio, 50);

  s.set(prc::mode, 2);
  s.set(prc::rid_grid, 1);
  s.set(prc::rid_morr, 1);
  s.custom_area(10, 20, 110, 220);
  p = s.build();
  EXPECT_EQ(p.removeMorr, 1);
  EXPECT_EQ(p.cropRect.enable, 1);
  // Millimetres become pixels at 200 dpi and lose their fraction: 10 * 200 / 25.4 = 78.7 gives 78,
  // and the width of 100 mm gives 787.
  EXPECT_EQ(p.cropRect.x, 78);
  EXPECT_EQ(p.cropRect.width, 787);
  // Corners crossed over: an empty area, never a negative size.
  s.custom_area(110, 220, 10, 20);
  p = s.build();
  EXPECT_EQ(p.cropRect.width, 0);
  EXPECT_EQ(p.cropRect.height, 0);
  // This paper choice overrides the moire, grid and custom-area settings, which are all still
  // switched on from the steps above.
  s.set(prc::paper, 21);
  p = s.build();
  EXPECT_EQ(p.removeMorr, 0);
  EXPECT_EQ(p.textureRemove, 0);
  EXPECT_EQ(p.cropRect.enable, 0);
}

TEST_F(ImageParam, DuplexFoldAndDoubleFeedUpload) {
  block_scanner s;
  s.set(prc::page, 4);
  s.set(prc::split, 1);
  s.double_feed() = 2;
  image_process_param p = s.build();
  EXPECT_EQ(p.is_duplex, 1);
  EXPECT_EQ(p.en_fold, 1);
  // Folding takes the place of splitting: the split option is on, yet splitimage stays 0.
  EXPECT_EQ(p.splitimage, 0);
  EXPECT_EQ(p.isuoloadexceptionimage, 1);

  block_scanner galtu(0, kx::edition::model_code::galtu);
  galtu.double_feed() = 3;
  EXPECT_EQ(galtu.build().isuoloadexceptionimage, 0);
}

}  // namespace
}  // namespace engine_test
