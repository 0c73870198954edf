// The settings dialog's two tools: the custom area, written to the area
// options, and the custom tone curves, written into the tone record.
#include <QList>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>

#include "apply_scheme.h"
#include "cut_paper_tool.h"
#include "kx_settingdialog.h"
#include "sane_ex.h"
#include "set_pic_clr_tool.h"

namespace {

// The stored points of one curve: x from the head, y from its table. A
// count above 4 is kept, so the canvas refuses the list as it stands.
QList<QPoint> stored_points(const custom_tone_record& r, int curve) {
  QList<QPoint> points;
  const int count = r.counts[curve];
  for (int i = 0; i < count; ++i) {
    // Only four x fit the head; a larger count reads as a list too long.
    const int x = i < 4 ? r.x[curve][i] : 0;
    points.append(QPoint(x, r.tables[curve][x]));
  }
  return points;
}

void store_points(custom_tone_record& r, int curve, const QList<QPoint>& points) {
  const int count = std::min(points.size(), 4);
  r.counts[curve] = static_cast<uint8_t>(count);
  for (int i = 0; i < count; ++i) r.x[curve][i] = static_cast<uint8_t>(points[i].x());
}

}  // namespace

bool kx_settingdialog::gray_mode() const {
  return colour_mode_ == QString::fromUtf8("256级灰度") || colour_mode_ == QString::fromUtf8("黑白") ||
         colour_mode_ == QString::fromUtf8("灰度+黑白");
}

void kx_settingdialog::slot_cutButtonClicked() {
  CutPaperTool tool(dpi_, paper_, 300, area_unit_index.load(), this);
  tool.setCutRect(QRectF(area_left_, area_top_, area_right_ - area_left_, area_bottom_ - area_top_));
  if (tool.exec() != QDialog::Accepted) return;
  const QRectF r = tool.cutRect();
  area_left_ = r.x();
  area_top_ = r.y();
  area_right_ = r.x() + r.width();
  area_bottom_ = r.y() + r.height();
  const std::pair<int, double> sets[] = {
      {tl_x_, area_left_}, {tl_y_, area_top_}, {br_x_, area_right_}, {br_y_, area_bottom_}};
  for (const auto& s : sets) {
    SANE_Int value = static_cast<SANE_Int>(std::trunc(s.second * 65536));
    SANE_Int info = 0;
    set_option(s.first, &value, &info);
  }
  const int unit = tool.unitIndex();
  if (unit >= 0 && unit <= 2) area_unit_index = unit;
  update_scheme_warning();
}

void kx_settingdialog::slot_gammaButtonClicked() {
  const bool gray = gray_mode();
  setPicClrTool tool(gray, this);
  if (gray) {
    if (tone_.counts[tone_gray] != 0) tool.setGrayCurve(stored_points(tone_, tone_gray));
  } else if (tone_.counts[tone_rgb] && tone_.counts[tone_red] && tone_.counts[tone_green] && tone_.counts[tone_blue]) {
    tool.setColourCurves({stored_points(tone_, tone_rgb), stored_points(tone_, tone_red),
                          stored_points(tone_, tone_green), stored_points(tone_, tone_blue)});
  }
  tool.setCurveIndexes((tone_.word >> 8) & 0xF, (tone_.word >> 12) & 0xF);
  if (tool.exec() != QDialog::Accepted) return;
  custom_tone_record edited = tone_;
  // The tool refuses only a wrong table length; nothing of an exception may
  // leave a slot, so the record is then left as it was.
  try {
    if (gray) {
      store_points(edited, tone_gray, tool.grayCurve());
      tool.copyGrayTable(edited.tables[tone_gray], sizeof edited.tables[tone_gray]);
    } else {
      const QList<QList<QPoint>> curves = tool.colourCurves();
      const int order[] = {tone_rgb, tone_red, tone_green, tone_blue};
      for (int i = 0; i < 4 && i < curves.size(); ++i) store_points(edited, order[i], curves[i]);
      // RGB, red, green and blue lie one after the other in the record.
      tool.copyColourTables(reinterpret_cast<uint8_t*>(&edited) + offsetof(custom_tone_record, tables[tone_rgb]), 1024);
    }
  } catch (const std::exception&) {
    return;
  }
  const QList<int> indexes = tool.curveIndexes();
  const uint32_t preset = static_cast<uint32_t>(indexes.value(0)) & 0xF;
  const uint32_t channel = static_cast<uint32_t>(indexes.value(1)) & 0xF;
  edited.word = ((channel * 16 + preset) * 256) + (edited.word & 0xFF);
  tone_ = edited;
  if (api_.control_option_ex)
    api_.control_option_ex(device_, SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_SET_VALUE, &tone_, nullptr);
  update_scheme_warning();
}
