/*
 * Checks rotation, cropping, joining, splitting and resizing, mostly by running the same page
 * through ImageMagick and comparing pixels. The tables pair the operation's parameters with the
 * equivalent command line or expected size. Beyond the pixels, the tests pin what happens to empty
 * or vanishing pages, and whether a result shares memory with its source.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgproc/image_apply_concatenation.h"
#include "imgproc/image_apply_custom_crop.h"
#include "imgproc/image_apply_resize.h"
#include "imgproc/image_apply_rotation.h"
#include "imgproc/page_split.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

using test::magick;
using test::magick2;
using test::pattern_page;
using test::same_page;

// The side matters only together with back_turned, so a caller has to pass both to get the page
// turned over.
cv::Mat rotated(const cv::Mat& page, int rotation, bool back_turned, int side) {
  cv::Mat result = page.clone();
  CImageApplyRotation(rotation, back_turned).apply(result, side);
  return result;
}

TEST(Rotation, MatchesImageMagick) {
  struct rotation_case {
    int rotation;
    bool back_turned;
    int side;
    std::string magick_arguments;
  };
  // Rotation counts clockwise quarter turns, and back_turned adds two more on side 1 alone: 1 + 2
  // = 3 gives 270 degrees, 3 + 2 = 5 wraps to 90. Side 2 gets no extra turn. Rotation 4 is out of
  // range and switches off the extra half turn too.
  const std::vector<rotation_case> cases = {
      {0, false, 0, ""},
      {1, false, 0, "-rotate 90"},
      {2, false, 0, "-rotate 180"},
      {3, false, 0, "-rotate 270"},
      {1, false, 1, "-rotate 90"},
      {0, true, 0, ""},
      {0, true, 1, "-rotate 180"},
      {1, true, 1, "-rotate 270"},
      {2, true, 1, ""},
      {3, true, 1, "-rotate 90"},
      {2, true, 0, "-flip -flop"},
      {3, true, 2, "-rotate 270"},
      {4, false, 0, ""},
      {4, true, 1, ""},
  };
  for (int channels : {3, 1}) {
    for (const cv::Size size : {cv::Size(100, 50), cv::Size(33, 7), cv::Size(1, 1)}) {
      const cv::Mat page = pattern_page(size.width, size.height, channels);
      for (const rotation_case& c : cases) {
        EXPECT_TRUE(same_page(rotated(page, c.rotation, c.back_turned, c.side),
                              magick(page, c.magick_arguments)))
            << "rotation " << c.rotation << " back_turned " << c.back_turned << " side " << c.side
            << " channels " << channels << " size " << size;
      }
    }
  }
}

TEST(Rotation, QuarterTurnPutsTheBottomLeftPixelTopLeft) {
  const cv::Mat page = pattern_page(100, 50, 3);
  const cv::Mat turned = rotated(page, 1, false, 0);
  ASSERT_EQ(turned.size(), cv::Size(50, 100));
  // Pins the direction: the last row's first pixel moves to the origin only when turning
  // clockwise.
  EXPECT_EQ(turned.at<cv::Vec3b>(0, 0), page.at<cv::Vec3b>(49, 0));
  cv::Mat empty;
  CImageApplyRotation(1, false).apply(empty, 0);
  EXPECT_TRUE(empty.empty());
}

TEST(CustomCrop, MatchesImageMagickAndClips) {
  struct crop_case {
    int x, y, width, height;
    std::string geometry;
  };
  // The rectangle is clipped to the 100 x 50 page. In the third case columns -10..39 shrink to
  // 0..39 and rows 5..104 to 5..49, leaving 40 x 45.
  const std::vector<crop_case> cases = {
      {10, 5, 30, 20, "30x20+10+5"},
      {80, 30, 50, 50, "50x50+80+30"},
      {-10, 5, 50, 100, "40x45+0+5"},
      {0, 0, 100, 50, "100x50+0+0"},
  };
  const cv::Mat page = pattern_page(100, 50, 3);
  for (const crop_case& c : cases) {
    cv::Mat cropped = page.clone();
    CImageApplyCustomCrop(c.x, c.y, c.width, c.height).apply(cropped, 0);
    // Without +repage ImageMagick would keep the crop's offset on the old canvas.
    EXPECT_TRUE(same_page(cropped, magick(page, "-crop " + c.geometry + " +repage"))) << c.geometry;
    EXPECT_NE(cropped.data, page.data);
  }
}

TEST(CustomCrop, NothingLeftEmptiesThePage) {
  // The first three only touch the page's edge, the next two have no area. In the last, 2147483600
  // + 100 exceeds the int maximum of 2147483647, so the right edge cannot be computed in plain
  // int.
  const std::vector<cv::Rect> outside = {{100, 0, 10, 10}, {-20, 0, 20, 50}, {0, 50, 10, 10},
                                         {10, 10, 0, 10},  {10, 10, 10, -5}, {2147483600, 0, 100, 10}};
  for (const cv::Rect& r : outside) {
    cv::Mat page = pattern_page(100, 50, 1);
    CImageApplyCustomCrop(r.x, r.y, r.width, r.height).apply(page, 0);
    EXPECT_TRUE(page.empty()) << r;
  }
}

TEST(Concatenation, MatchesImageMagickAppend) {
  const cv::Mat front = pattern_page(100, 200, 3);
  // The added colour keeps the back distinguishable from the front, so swapped pages would be
  // noticed.
  const cv::Mat back = pattern_page(120, 180, 3) + cv::Scalar(50, 60, 70);
  struct join_case {
    int mode;
    std::string magick_arguments;
  };
  // The canvas is twice the larger page along the joining direction: 2 * 120 wide in mode 0, 2 *
  // 200 high in mode 1. The back still follows the front directly, at x = 100 or y = 200, and the
  // fill takes the rest. In mode 2 the front is higher than wide, so the pages go side by side.
  const std::vector<join_case> cases = {
      {0, "-background black +append -extent 240x200"},
      {1, "-background black -append -extent 120x400"},
      {2, "-background black +append -extent 240x200"},
  };
  for (const join_case& c : cases) {
    // The third page takes no part: the list shrinks to one sheet made from the first two.
    std::vector<cv::Mat> pages = {front.clone(), back.clone(), front.clone()};
    CImageApplyConcatenation(c.mode, cv::Scalar(0, 0, 0)).apply(pages, false);
    ASSERT_EQ(pages.size(), 1u) << c.mode;
    EXPECT_TRUE(same_page(pages[0], magick2(front, back, c.magick_arguments))) << c.mode;
  }
}

TEST(Concatenation, ShapesAndFillColour) {
  // Mode 2 stacks when the front is wider than high.
  const cv::Mat wide = pattern_page(30, 20, 1);
  std::vector<cv::Mat> pages = {wide.clone(), pattern_page(10, 10, 1)};
  CImageApplyConcatenation(2, cv::Scalar(7)).apply(pages, true);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), cv::Size(30, 40));
  EXPECT_TRUE(same_page(pages[0](cv::Rect(0, 0, 30, 20)), wide));
  // The back covers only rows 20 to 29 and columns 0 to 9, so the last pixel shows the fill
  // colour.
  EXPECT_EQ(pages[0].at<uint8_t>(39, 29), 7);

  pages = {wide.clone(), wide.clone()};
  // An undefined mode leaves one empty page in the list, whereas a list with a single page, below,
  // ends up with none. Callers have to handle both.
  CImageApplyConcatenation(3, cv::Scalar(0)).apply(pages, true);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].empty());

  pages = {wide.clone()};
  CImageApplyConcatenation(0, cv::Scalar(0)).apply(pages, true);
  EXPECT_TRUE(pages.empty());

  cv::Mat single = wide.clone();
  // The overload for a single page has nothing to join and leaves it alone.
  CImageApplyConcatenation(0, cv::Scalar(0)).apply(single, 0);
  EXPECT_TRUE(same_page(single, wide));
}

TEST(Split, HalvesMatchImageMagickAndDropTheOddColumn) {
  struct split_case {
    cv::Size size;
    std::string first, second;
  };
  // The longer side is cut, and a square is cut into left and right. 101 / 2 = 50, so the halves
  // take columns 0..49 and 50..99 and column 100 is lost.
  const std::vector<split_case> cases = {
      {{101, 40}, "50x40+0+0", "50x40+50+0"},
      {{40, 40}, "20x40+0+0", "20x40+20+0"},
      {{40, 101}, "40x50+0+0", "40x50+0+50"},
  };
  for (const split_case& c : cases) {
    const cv::Mat page = pattern_page(c.size.width, c.size.height, 3);
    const std::vector<cv::Mat> halves = split_halves(page);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_TRUE(same_page(halves[0], magick(page, "-crop " + c.first + " +repage"))) << c.first;
    EXPECT_TRUE(same_page(halves[1], magick(page, "-crop " + c.second + " +repage"))) << c.second;
    // The halves are views, so writing into one changes the page; split_pages is the one that
    // copies.
    EXPECT_EQ(halves[0].data, page.data) << "halves share the page";
  }
  EXPECT_TRUE(split_halves(cv::Mat()).empty());
}

TEST(Split, PagesAreIndependentCopies) {
  const cv::Mat a = pattern_page(10, 4, 1);
  const cv::Mat b = pattern_page(4, 10, 1);
  struct pages_case {
    bool split;
    std::vector<cv::Mat> pages;
    bool duplex;
    std::vector<cv::Size> sizes;
  };
  // Without duplex only the first page counts, even if it is empty and the second is not. Empty
  // pages are skipped, and a 1 x 1 page yields nothing because 1 / 2 = 0 leaves halves without
  // columns.
  const std::vector<pages_case> cases = {
      {false, {a, b}, false, {{10, 4}}},
      {false, {a, b}, true, {{10, 4}, {4, 10}}},
      {true, {a, b}, true, {{5, 4}, {5, 4}, {4, 5}, {4, 5}}},
      {true, {cv::Mat(), b}, false, {}},
      {true, {cv::Mat(), b}, true, {{4, 5}, {4, 5}}},
      {true, {pattern_page(1, 1, 1)}, false, {}},
  };
  for (const pages_case& c : cases) {
    const std::vector<cv::Mat> result = split_pages(c.split, c.pages, c.duplex);
    ASSERT_EQ(result.size(), c.sizes.size());
    for (size_t i = 0; i < result.size(); ++i) {
      EXPECT_EQ(result[i].size(), c.sizes[i]);
      // Comparing data pointers would miss a view of the right half, which starts elsewhere in the
      // buffer; such a view spans part of each row and is not continuous.
      EXPECT_TRUE(result[i].isContinuous());
      EXPECT_NE(result[i].data, a.data);
      EXPECT_NE(result[i].data, b.data);
    }
  }
}

TEST(Resize, ByFactorsOrToASize) {
  cv::Mat page(40, 60, CV_8UC3, cv::Scalar(10, 20, 30));
  // The last argument chooses between factors and size: 60 * 1.5 = 90 by 40 * 0.5 = 20 here, while
  // the next call ignores its factors of 9 and goes to 33 x 7.
  CImageApplyResize(1.5, 0.5, 0, 0, false).apply(page, 0);
  EXPECT_EQ(page.size(), cv::Size(90, 20));
  EXPECT_EQ(page.at<cv::Vec3b>(19, 89), cv::Vec3b(10, 20, 30));
  CImageApplyResize(9, 9, 33, 7, true).apply(page, 0);
  EXPECT_EQ(page.size(), cv::Size(33, 7));

  // Bilinear: halfway between two samples lands on their mean.
  cv::Mat ramp = (cv::Mat_<uint8_t>(1, 2) << 0, 200);
  // The middle of three output samples maps to 1.5 * 2 / 3 - 0.5 = 0.5, halfway between 0 and 200.
  CImageApplyResize(0, 0, 3, 1, true).apply(ramp, 0);
  EXPECT_EQ(ramp.at<uint8_t>(0, 1), 100);

  cv::Mat empty;
  CImageApplyResize(2, 2, 0, 0, false).apply(empty, 0);
  EXPECT_TRUE(empty.empty());
  cv::Mat tiny(1, 1, CV_8UC1);
  // A tenth of one pixel rounds to a size of 0, which OpenCV rejects; the exception reaches the
  // caller.
  EXPECT_THROW(CImageApplyResize(0.1, 0.1, 0, 0, false).apply(tiny, 0), cv::Exception);
}

}  // namespace
}  // namespace kx::imgproc
