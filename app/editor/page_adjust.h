// The pixel work behind the adjustment dialog and side panel: adjusted copies of a page and its scaled preview copy.
#pragma once

#include "editor/owned_image.h"

// The side panel's "Enhance Text": adaptive mean over 51-pixel blocks, the
// constant 41 and the threshold 120.
constexpr unsigned kEnhanceTextMethod = 4;
constexpr int kEnhanceTextThreshold = 120;
constexpr int kEnhanceTextBlockSize = 51;
constexpr int kEnhanceTextConstant = 41;

// A clone of the page's ROI in the same type and origin; null on failure.
OwnedImage cloneImage(KxImage page);

// A clone of the page (same type and origin) with brightness, contrast and
// gamma applied and, with enhanceText, made black and white; null when the
// clone cannot be made.
OwnedImage adjustedCopy(KxImage page, int brightness, int contrast, double gamma,
                        bool enhanceText = false);

// The page scaled, aspect kept, so that neither side exceeds maxSide (a plain
// clone when it already fits), in the page's type and origin; halved in steps
// first while a half is still at least that size, so thin lines average instead of vanishing. Null on failure.
OwnedImage previewCopy(KxImage page, int maxSide);
