// The sheets of a scenario's "paper" entry: size, dpi, colour, sides and events.
#include "paper_stack.h"

#include <cctype>
#include <cmath>
#include <fstream>

namespace kxsim {

// Turns a scenario's paper entry into a queue of sheets and hands them out from the front. load
// resolves the size name through paper_size_mm, makes identical sheets from one base, and then
// lays events and pictures over single ones. take removes the next sheet.
bool paper_size_mm(const std::string& name, double& width, double& height) {
  struct entry {
    const char* name;
    double w, h;
  };
  static const entry sizes[] = {{"a3", 297, 420},   {"a4", 210, 297},    {"a5", 148, 210},
                                {"a6", 105, 148},   {"b4", 250, 353},    {"b5", 176, 250},
                                {"b6", 125, 176},   {"letter", 215.9, 279.4},
                                {"legal", 215.9, 355.6}};
  std::string lower(name);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& e : sizes) {
    if (lower == e.name) {
      width = e.w;
      height = e.h;
      return true;
    }
  }
  return false;
}

bool paper_stack::load(const nlohmann::json& paper, std::string* error) {
  sheets_.clear();
  auto fail = [&](const std::string& why) {
    // A refused entry leaves the stack empty, even if sheets had already been added.
    sheets_.clear();
    if (error) *error = "paper: " + why;
    return false;
  };
  if (!paper.is_object()) return fail("not an object");
  try {
    sheet base;
    // Missing fields take these defaults, so an empty object loads as zero sheets. A field of the
    // wrong type throws and is reported by the catch below.
    base.size = paper.value("size", std::string("A4"));
    if (!paper_size_mm(base.size, base.width_mm, base.height_mm))
      return fail("unknown size " + base.size);
    base.dpi = paper.value("dpi", 200);
    base.color = paper.value("color", true);
    base.duplex = paper.value("duplex", true);
    base.skew_deg = paper.value("skew", 0.0);
    base.frame_mm = paper.value("frame_mm", 0.0);
    base.picture_dpi = paper.value("picture_dpi", 300);
    if (base.frame_mm < 0 || std::abs(base.skew_deg) > 45) return fail("bad skew or frame");
    int count = paper.value("sheets", 0);
    if (count < 0 || count > 100000 || base.dpi <= 0 || base.picture_dpi <= 0)
      return fail("bad sheet count or dpi");
    for (int i = 1; i <= count; ++i) {
      sheet s = base;
      s.number = i;
      sheets_.push_back(s);
    }
    if (paper.contains("conditions")) {
      for (const auto& c : paper.at("conditions")) {
        int n = c.at("sheet").get<int>();
        if (n < 1 || n > count) return fail("condition for a missing sheet");
        // Sheets count from 1 and the queue from 0, so sheet 3 is at index 2. A later condition
        // for the same sheet replaces the earlier one.
        sheets_[size_t(n - 1)].event = c.at("event").get<std::string>();
      }
    }
    if (paper.contains("pictures")) {
      const auto& pictures = paper.at("pictures");
      // Pictures go to sheets by position from the first. There may be fewer than sheets, but not
      // more.
      if (!pictures.is_array() || pictures.size() > size_t(count)) return fail("pictures for missing sheets");
      for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string file = pictures[i].get<std::string>();
        // Opened only to see that it can be read; the content is not checked here.
        if (!std::ifstream(file)) return fail("cannot read picture " + file);
        sheets_[i].picture = file;
      }
    }
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
  return true;
}

sheet paper_stack::take() {
  // Needs at least one sheet, as front() on an empty queue is undefined.
  sheet s = sheets_.front();
  sheets_.pop_front();
  return s;
}

}  // namespace kxsim
