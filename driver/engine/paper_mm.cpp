// Paper sizes in millimetres by the driver's paper codes.
#include "engine/paper_mm.h"

std::pair<int, int> paper_size_mm(int paper_code) {
  switch (paper_code) {
    case 0: return {297, 420};
    case 1: return {210, 297};
    case 2: return {148, 210};
    case 3: return {105, 148};
    case 4: return {257, 364};
    case 5: return {176, 250};
    case 6: return {125, 176};
    case 7: return {297, 420};
    case 8: return {210, 285};
    case 10: return {297, 210};
    case 11: return {210, 148};
    case 12: return {148, 105};
    case 13: return {250, 176};
    case 14: return {176, 125};
    default: return {297, 420};
  }
}
