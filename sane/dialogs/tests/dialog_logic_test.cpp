// The arithmetic of the windows, without a display: placement and fitting,
// the custom scan area and the tone curves with their record.
#include <gtest/gtest.h>

#include <vector>

#include "area_model.h"
#include "dialog_geometry.h"
#include "sane_invoker.h"
#include "test_support.h"
#include "tone_curve.h"

namespace {

// Checks the window arithmetic by comparing results with worked numbers, so no window is opened.
// The area tests share a fixture that lays a 210 x 297 mm paper into a small frame and then types,
// sets or drags against its edges. The curve tests start from a two-point identity curve, edit its
// points and read levels back, directly or through a byte record. The packaging test is apart from
// these: it runs readelf and ldd on the built libraries and searches their output with this
// helper.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The SANE library links no windowing library of its own; only the window
// library beside it does. (Debian's OpenCV can bring libX11 in through GDAL,
// never through a library of ours.)
TEST(Packaging, OnlyTheWindowLibraryLinksWindowing) {
  const std::string bin = sane_test::program_folder();
  // The NEEDED entries name direct dependencies only, so a library that comes in through another
  // one does not show up here.
  const std::string needed = sane_test::run("readelf -d '" + bin + SANE_BINDING_LIBRARY + "' '" + bin +
                                            "libscanner.so' '" + bin + "liblang.so' | grep NEEDED");
  // Proves that readelf found the files: on empty output the absence checks below would pass
  // without having looked at anything.
  ASSERT_TRUE(has(needed, "libscanner.so")) << needed;
  for (const char* part : {"X11", "fltk", "Qt", "xcb"}) EXPECT_FALSE(has(needed, part)) << part << "\n" << needed;
  // ldd also follows indirect dependencies, which is why X11 is left out of the names refused
  // here.
  const std::string loaded = sane_test::run("ldd '" + bin + SANE_BINDING_LIBRARY + "'");
  for (const char* part : {"fltk", "Qt", "Xft", "RySaneDialogs"}) EXPECT_FALSE(has(loaded, part)) << part;
  const std::string windows = sane_test::run("readelf -d '" + bin + "libRySaneDialogs.so' | grep NEEDED");
  EXPECT_TRUE(has(windows, "libfltk")) << windows;
}

// At a width of 100, texts from 50 to 100 change nothing. A text of 130 asks for 130 - 100 = 30
// more, and one of 40 gives 40 - 50 = -10, measured from half the width.
TEST(DialogGeometry, FitChangeFollowsTheTextWidth) {
  const struct {
    int text, change;
  } cases[] = {{40, -10}, {50, 0}, {60, 0}, {100, 0}, {130, 30}};
  for (const auto& c : cases) EXPECT_EQ(fit_change(100, c.text), c.change) << c.text;
}

// Boxes are left, top, width and height. In the third case centring gives 900 + (200 - 300) / 2 =
// 850, but 850 + 300 passes the right edge, so the left becomes 1024 - 300 = 724; likewise the top
// becomes 740 - 200 = 540.
TEST(DialogGeometry, PlacementStaysInsideTheWorkArea) {
  const screen_box work{0, 0, 1024, 740};
  const struct {
    screen_box ref;
    int w, h;
    screen_point at;
  } cases[] = {
      {{0, 0, 1024, 768}, 200, 100, {412, 334}},     // centred on the desktop
      {{100, 100, 400, 300}, 200, 100, {200, 200}},  // centred on the owner
      {{900, 700, 200, 100}, 300, 200, {724, 540}},  // pushed back at the right and bottom
      {{0, 0, 1024, 768}, 2000, 1000, {0, 0}},       // larger than the work area: its left and top
  };
  for (const auto& c : cases) {
    const screen_point at = place_centred(work, c.ref, c.w, c.h);
    EXPECT_EQ(at.x, c.at.x) << c.w;
    EXPECT_EQ(at.y, c.at.y) << c.w;
  }
}

class AreaModel : public ::testing::Test {
 protected:
  // Paper size in millimetres, then dots per inch: 210 / 25.4 * 200 = 1653.5, the 1654 expected in
  // pixels.
  void SetUp() override { model.set_paper(frame, 210, 297, 200); }
  const int_rect frame{14, 98, 253, 332};  // 239 x 234 pixels
  area_model model;
};

TEST_F(AreaModel, UnitsConvertBothWays) {
  model.set_unit(area_model::unit_px);
  EXPECT_EQ(model.format(model.paper_width), "1654");
  EXPECT_EQ(model.format(model.paper_height), "2339");
  EXPECT_EQ(model.format(model.area_width), "1654");
  model.set_unit(area_model::unit_inch);
  EXPECT_EQ(model.format(model.area_width), "8.27");
  model.set_unit(area_model::unit_mm);
  EXPECT_EQ(model.format(model.paper_width), "210.00");
  EXPECT_EQ(model.format(model.area_height), "297.00");
  // The index has to come out the same for the Chinese and the English wording of a unit.
  for (const char* text : {"毫米 (mm)", "Millimetres (mm)"}) EXPECT_EQ(area_model::unit_of_text(text), 0) << text;
  EXPECT_EQ(area_model::unit_of_text("Inches (inch)"), 1);
  EXPECT_EQ(area_model::unit_of_text("像素 (px)"), 2);
}

// The frame offers 239 / 210 = 1.14 pixels per mm across but only 234 / 297 = 0.79 down. The
// smaller scale wins, so the paper fills the height and the spare width is split evenly.
TEST_F(AreaModel, PaperIsCentredAndTouchesTwoSides) {
  const int_rect& p = model.paper_rect;
  EXPECT_EQ(p.top, frame.top);
  EXPECT_EQ(p.bottom, frame.bottom);
  EXPECT_EQ(p.left - frame.left, frame.right - p.right);
  EXPECT_NEAR(p.width() * model.mm_per_pixel, 210, 2 * model.mm_per_pixel);
}

TEST_F(AreaModel, TypedValuesStayOnThePaper) {
  // The first argument picks the field: 0 left, 1 top, 2 width, 3 height. A left of 200 is held to
  // 210 - 50 = 160, which leaves exactly the least width of 50.
  model.type_value(0, 200);  // left beyond paper - 50 mm
  EXPECT_FLOAT_EQ(model.area_left, 160);
  EXPECT_FLOAT_EQ(model.area_width, 50);
  EXPECT_LE(model.area_rect.right, model.paper_rect.right);

  model.type_value(0, 100);
  // 100 + 150 would pass 210, so the typed width is kept and the left gives way: 210 - 150 = 60.
  model.type_value(2, 150);  // too wide for where it starts: it moves left
  EXPECT_FLOAT_EQ(model.area_width, 150);
  EXPECT_FLOAT_EQ(model.area_left, 60);
  EXPECT_EQ(model.area_rect.right, model.paper_rect.right);

  model.type_value(2, 500);  // wider than the paper
  EXPECT_FLOAT_EQ(model.area_width, 210);
  EXPECT_FLOAT_EQ(model.area_left, 0);
  EXPECT_GE(model.area_rect.left, model.paper_rect.left);
  EXPECT_EQ(model.area_rect.right, model.paper_rect.right);

  model.type_value(3, 10);  // below the least size
  EXPECT_FLOAT_EQ(model.area_height, 50);
  model.type_value(1, -5);
  EXPECT_FLOAT_EQ(model.area_top, 0);

  model.restore();
  EXPECT_FLOAT_EQ(model.area_left, 0);
  EXPECT_FLOAT_EQ(model.area_top, 0);
  EXPECT_FLOAT_EQ(model.area_width, 210);
  EXPECT_FLOAT_EQ(model.area_height, 297);
  EXPECT_EQ(model.area_rect.left, model.paper_rect.left);
  EXPECT_EQ(model.area_rect.bottom, model.paper_rect.bottom);
}

TEST_F(AreaModel, SetAreaIsLimitedToThePaper) {
  // The width of 100 fits, so the left moves to 210 - 100 = 110. The height of 400 fits nowhere
  // and is cut to 297 - 10 = 287 below the given top.
  model.set_area(300, 10, 100, 400);
  EXPECT_FLOAT_EQ(model.area_left, 110);
  EXPECT_FLOAT_EQ(model.area_width, 100);
  EXPECT_FLOAT_EQ(model.area_top, 10);
  EXPECT_FLOAT_EQ(model.area_height, 287);
}

// Hit codes used here: 1 is the top-left handle, 8 the bottom-right one and 9 the inside of the
// area. Drags work in whole pixels of about 1.27 mm, hence the tolerance of two pixels on the
// millimetre values.
TEST_F(AreaModel, DraggedEdgesStopAtThePaperAndBeforeTheOppositeEdge) {
  const int_rect p = model.paper_rect;
  // The top-left handle far beyond the paper, also left of and above the window.
  ASSERT_EQ(model.hit(p.left + 1, p.top + 1), 1);
  model.drag(1, -40, -40, 0, 0);
  EXPECT_EQ(model.area_rect.left, p.left);
  EXPECT_EQ(model.area_rect.top, p.top);
  EXPECT_FLOAT_EQ(model.area_left, 0);
  // Towards the opposite edge: 50 pixels before it.
  model.drag(1, p.right + 100, p.bottom + 100, 0, 0);
  EXPECT_EQ(model.area_rect.left, p.right - area_model::least_drag);
  EXPECT_EQ(model.area_rect.top, p.bottom - area_model::least_drag);
  // The right edge must not move while the left one is dragged, so left plus width still gives the
  // paper width.
  EXPECT_NEAR(model.area_left + model.area_width, 210, 0.01);
  EXPECT_NEAR(model.area_width, area_model::least_drag * model.mm_per_pixel, 2 * model.mm_per_pixel);

  // Puts the left edge back on the paper's; the last drag of handle 8 measures its least width
  // from there.
  model.restore();
  ASSERT_EQ(model.hit(p.right - 2, p.bottom - 2), 8);
  model.drag(8, p.right + 60, p.bottom + 60, 0, 0);
  EXPECT_EQ(model.area_rect.right, p.right);
  EXPECT_NEAR(model.area_width, 210, 2 * model.mm_per_pixel);
  EXPECT_LE(model.area_width, 210);
  model.drag(8, p.left - 30, p.top, 0, 0);
  EXPECT_EQ(model.area_rect.right, p.left + area_model::least_drag);

  // The whole area moved beyond the paper is pushed back inside it.
  ASSERT_EQ(model.hit(model.area_rect.left + 20, model.area_rect.top + 20), 9);
  model.drag(9, 10000, 10000, 0, 0);
  EXPECT_EQ(model.area_rect.right, p.right);
  EXPECT_EQ(model.area_rect.bottom, p.bottom);
  EXPECT_NEAR(model.area_left + model.area_width, 210, 2 * model.mm_per_pixel);
  EXPECT_LE(model.area_left + model.area_width, 210.001);
}

// With no paper size there is no scale between pixels and millimetres. Setting, typing and
// dragging must still leave the rectangle inside the frame, 10 to 200 on both axes.
TEST(AreaModelZeroPaper, AZeroPaperSizeDividesNothingByZero) {
  area_model model;
  model.set_paper({10, 10, 200, 200}, 0, 0, 200);
  model.set_area(10, 10, 100, 100);
  model.type_value(2, 80);
  model.drag(8, 150, 150, 0, 0);
  model.drag(9, 150, 150, 0, 0);
  for (int v : {model.area_rect.left, model.area_rect.top, model.area_rect.right, model.area_rect.bottom}) {
    EXPECT_GE(v, 10);
    EXPECT_LE(v, 200);
  }
  EXPECT_EQ(model.format(model.area_left), "0.00");
}

tone_curve fresh() {
  tone_curve c;
  c.reset(0xFFFFFF);
  return c;
}

TEST(ToneCurve, PointsArePassedThrough) {
  tone_curve identity = fresh();
  tone_curve negative = fresh();
  negative.points = {{0, 255}, {255, 0}};
  // Points written straight into the list are followed by fit() before any level is read.
  negative.fit();
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(identity.value(x), x);
    EXPECT_EQ(negative.value(x), 255 - x);
  }
  for (auto point : {std::make_pair(130, 101), std::make_pair(103, 125)}) {
    tone_curve c = fresh();
    c.points.push_back(point);
    c.fit();
    EXPECT_EQ(c.value(0), 0);
    EXPECT_EQ(c.value(point.first), point.second);
    EXPECT_EQ(c.value(255), 255);
  }
}

// The two end points count towards the six, so four picks fill the curve.
TEST(ToneCurve, SixPointsAtMostAndDragsStayBetweenNeighbours) {
  tone_curve c = fresh();
  for (int x : {40, 90, 160, 210}) c.pick_point(x);
  ASSERT_EQ(c.points.size(), 6u);
  c.pick_point(120);  // a seventh point
  EXPECT_EQ(c.points.size(), 6u);
  EXPECT_EQ(c.selected, -1);
  EXPECT_EQ(c.level_near(120, 0), -1) << "away from the curve nothing is found";

  c.pick_point(90);
  // Points are stored in the order they were added, not by position: the ends are 0 and 1, 40 is 2
  // and 90 is 3. The neighbours are therefore looked up as indices.
  ASSERT_EQ(c.selected, 3);
  EXPECT_EQ(c.points[static_cast<size_t>(c.left_neighbour)].first, 40);
  EXPECT_EQ(c.points[static_cast<size_t>(c.right_neighbour)].first, 160);
  // A dragged point stays one step clear of its neighbours: 20 becomes 40 + 1 = 41, and 240 below
  // becomes 160 - 1 = 159.
  c.drag_to(20, 250);
  EXPECT_EQ(c.points[3].first, 41);
  c.drag_to(240, 5);
  EXPECT_EQ(c.points[3].first, 159);
  // Wild points never leave 0..255 nor the end points' range.
  for (int x = 0; x < 256; ++x) {
    EXPECT_GE(c.value(x), 0);
    EXPECT_LE(c.value(x), 255);
  }
  c.release();
  EXPECT_EQ(c.selected, -1);

  // The first interior point's left neighbour is the left end point.
  tone_curve d = fresh();
  d.pick_point(100);
  EXPECT_EQ(d.left_neighbour, 0);
  EXPECT_EQ(d.right_neighbour, 1);
}

TEST(ToneRecord, StoredCurvesLoadBackAndUnchangedTablesStay) {
  std::vector<uint8_t> record(tone_record::size);
  // Fills five tables of 256 bytes, starting at byte 32, with the identity, so a table that
  // store() changes can be told from one it leaves alone.
  for (int t = 0; t < 5; ++t)
    for (int k = 0; k < 256; ++k) record[32 + 256 * t + k] = static_cast<uint8_t>(k);
  tone_curve darker = fresh();
  darker.points.push_back({130, 101});
  darker.fit();
  tone_record::store(record.data(), tone_record::rgb, darker);
  // Three points: the two ends and the added one. The rgb table starts at 32 + 256 = 0x120, right
  // behind the gray one at 0x20.
  EXPECT_EQ(record[5], 3);
  EXPECT_EQ(record[0x10 + 2], 130);
  EXPECT_EQ(record[0x120 + 130], 101);
  EXPECT_EQ(record[0x20 + 130], 130) << "the gray table stays";

  tone_curve loaded = fresh();
  ASSERT_TRUE(tone_record::load(record.data(), tone_record::rgb, loaded));
  for (int x = 0; x < 256; ++x) EXPECT_EQ(loaded.value(x), darker.value(x)) << x;
  tone_curve none = fresh();
  // Nothing was stored for red, so load() reports false and the curve keeps its two end points.
  EXPECT_FALSE(tone_record::load(record.data(), tone_record::red, none));
  EXPECT_EQ(none.points.size(), 2u);
}

}  // namespace
