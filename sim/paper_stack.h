// The sheets an emulated scanner holds, from the scenario's "paper" entry:
//   "paper": {"sheets": 3, "size": "A4", "dpi": 200, "color": true,
//             "duplex": true, "skew": 4.0, "frame_mm": 8,
//             "conditions": [{"sheet": 2, "event": "jam"}],
//             "pictures": ["sheet-1.png", ...], "picture_dpi": 300}
// Sheets are numbered from 1. Events a family may act on: "jam",
// "double_feed", "no_paper", "cover_open", "unplug" (after that sheet).
#pragma once

#include "kxsim_api.h"

#include <deque>
#include <string>

#include <nlohmann/json.hpp>

namespace kxsim {

struct sheet {
  int number = 0;
  std::string size = "A4";
  double width_mm = 210;
  double height_mm = 297;
  int dpi = 200;
  bool color = true;
  bool duplex = true;
  // How the sheet lies on the bed: turned by degrees, with dark bed showing
  // this far around it (families that send the whole bed; 0: edge to edge).
  double skew_deg = 0;
  double frame_mm = 0;
  std::string event;  // empty: a plain sheet
  // What is printed on each side (an image file drawn at picture_dpi;
  // families that print it: Fremo); empty: the family's own pattern.
  std::string picture;
  int picture_dpi = 300;
};

class KXSIM_API paper_stack {
 public:
  // Replaces the stack with the sheets of a "paper" entry; false (and the
  // stack empty) when the entry is malformed.
  bool load(const nlohmann::json& paper, std::string* error = nullptr);
  void add(const sheet& s) { sheets_.push_back(s); }
  bool empty() const { return sheets_.empty(); }
  size_t size() const { return sheets_.size(); }
  const sheet& top() const { return sheets_.front(); }
  sheet take();
  void clear() { sheets_.clear(); }

 private:
  std::deque<sheet> sheets_;
};

// Width and height in millimetres of a named size (A3, A4, A5, A6, B4, B5,
// B6, Letter, Legal); false for an unknown name.
KXSIM_API bool paper_size_mm(const std::string& name, double& width, double& height);

}  // namespace kxsim
