// Paper sizes in millimetres by the driver's paper codes, as the final-image
// intake and the paper-size io-control describe a page the settings give.
#pragma once

#include <utility>

// (width, height); 297 x 420 for codes without a size of their own.
std::pair<int, int> paper_size_mm(int paper_code);
