// Paper sizes in millimetres by the driver's paper codes.
#include "engine/paper_mm.h"

#include "paper_codes.h"

// Looks up a paper's size, width first, with the sides swapped for the landscape codes; an
// unlisted code gets the same 297 x 420 as a3 and k8, so callers cannot tell it from those by the
// result.
std::pair<int, int> paper_size_mm(int paper_code) {
  switch (paper_code) {
    case paper::a3: return {297, 420};
    case paper::a4: return {210, 297};
    case paper::a5: return {148, 210};
    case paper::a6: return {105, 148};
    case paper::b4: return {257, 364};
    case paper::b5: return {176, 250};
    case paper::b6: return {125, 176};
    case paper::k8: return {297, 420};
    case paper::k16: return {210, 285};
    case paper::a4_landscape: return {297, 210};
    case paper::a5_landscape: return {210, 148};
    case paper::a6_landscape: return {148, 105};
    case paper::b5_landscape: return {250, 176};
    case paper::b6_landscape: return {176, 125};
    default: return {297, 420};
  }
}
