/*
 * Checks which entries of a page list an operation works on and which side number each page gets.
 * A recording subclass of CImageApply sends the list either to the base class's list operation or
 * to the side-counting one, and both lead to its single-page override, which notes what arrived.
 * The filter and rotation tests then watch two real operations through their pixels. Pages carry
 * their identity in their samples, so a wrong choice shows as a wrong number.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imgproc/image_apply.h"
#include "imgproc/image_apply_filter.h"
#include "imgproc/image_apply_rotation.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

// Records which pages (by their first sample) the single-page operation saw.
class recorder : public CImageApply {
 public:
  explicit recorder(bool counting_sides) : counting_sides_(counting_sides) {}
  void apply(std::vector<cv::Mat>& pages, bool duplex) override {
    if (counting_sides_) {
      apply_each_page_counting_sides(pages);
    } else {
      CImageApply::apply(pages, duplex);
    }
  }
  // Reads a sample, so it needs a non-empty page: the list operations must have dropped empty
  // entries before this call. It changes nothing in the page.
  void apply(cv::Mat& page, int side) override { seen.emplace_back(page.at<uint8_t>(0, 0), side); }
  std::vector<std::pair<int, int>> seen;

 private:
  bool counting_sides_;
};

// Pages tagged 1, 2, 3 ...; 0 stands for an empty entry.
std::vector<cv::Mat> tagged(const std::vector<int>& tags) {
  std::vector<cv::Mat> pages;
  for (int tag : tags) {
    pages.push_back(tag == 0 ? cv::Mat() : cv::Mat(2, 2, CV_8UC1, cv::Scalar(tag)));
  }
  return pages;
}

struct list_case {
  std::string name;
  bool counting_sides;
  std::vector<int> tags;
  bool duplex;
  std::vector<std::pair<int, int>> expected;
};

TEST(ImageApplyList, WalksEntriesAsTheRuleSays) {
  // Expected pairs are tag and side. In the counting case with tags 0, 2, 3, 4 the empty entry
  // uses up no number, so tag 2 gets side 0, and the count goes on to 2 for tag 4 rather than
  // alternating between 0 and 1.
  const std::vector<list_case> cases = {
      {"empty first entry, simplex: nothing", false, {0, 2}, false, {}},
      {"simplex: first entry only", false, {1, 2}, false, {{1, 0}}},
      {"duplex: every page with side 0", false, {1, 2}, true, {{1, 0}, {2, 0}}},
      {"duplex skips empty entries", false, {1, 0, 3}, true, {{1, 0}, {3, 0}}},
      {"counting: sides count non-empty pages", true, {0, 2, 3, 4}, false, {{2, 0}, {3, 1}, {4, 2}}},
      {"counting: empty list", true, {}, true, {}},
  };
  for (const list_case& c : cases) {
    recorder op(c.counting_sides);
    std::vector<cv::Mat> pages = tagged(c.tags);
    op.apply(pages, c.duplex);
    EXPECT_EQ(op.seen, c.expected) << c.name;
  }
}

// Type 7 turns a uniform 100 into 104, which marks the pages it touched.
TEST(ImageApplyList, FilterTakesTheFirstTwoEntriesOnlyInDuplex) {
  struct filter_case {
    std::vector<int> tags;
    bool duplex;
    std::vector<bool> filtered;
  };
  const std::vector<filter_case> cases = {
      {{1, 1, 1}, true, {true, true, false}},
      {{1, 1}, false, {true, false}},
      {{0, 1}, true, {false, true}},
      {{1}, true, {true}},
  };
  for (const filter_case& c : cases) {
    std::vector<cv::Mat> pages;
    // Each page is a separate 5 x 5 buffer, so filtering one entry cannot alter another.
    for (int tag : c.tags) pages.push_back(tag ? cv::Mat(5, 5, CV_8UC1, cv::Scalar(100)) : cv::Mat());
    CImageApplyFilter(7, 0, 0).apply(pages, c.duplex);
    for (size_t i = 0; i < pages.size(); ++i) {
      // An empty entry has no sample to read; its false in the expected list is never compared.
      if (pages[i].empty()) continue;
      EXPECT_EQ(pages[i].at<uint8_t>(2, 2), c.filtered[i] ? 104 : 100) << "entry " << i;
    }
  }
}

// With back_turned and rotation 2 only side 0 turns: the page after an empty
// first entry is side 0.
TEST(ImageApplyList, RotationCountsSidesFromTheFirstNonEmptyPage) {
  const cv::Mat page = test::pattern_page(6, 4, 1);
  cv::Mat turned;
  cv::rotate(page, turned, cv::ROTATE_180);

  // Clones keep the two entries apart from each other and from page, which serves below as the
  // unturned reference.
  std::vector<cv::Mat> pages = {cv::Mat(), page.clone(), page.clone()};
  CImageApplyRotation(2, true).apply(pages, false);
  EXPECT_TRUE(pages[0].empty());
  EXPECT_TRUE(test::same_page(pages[1], turned));
  EXPECT_TRUE(test::same_page(pages[2], page));
}

}  // namespace
}  // namespace kx::imgproc
