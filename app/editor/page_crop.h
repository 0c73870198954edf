// The automatic crop the editing command applies with the crop dialog's choice.
#pragma once

#include "KxImgProc.h"
#include "editor/Dialog_ImgProc_AutoCrop.h"
#include "editor/owned_image.h"

// The export's parameters for a choice: shape and colour only with filling
// (else convex and white), threshold, noise and indent only with the advanced
// parameters (else 40, 8 and 5); no fixed window; dispersion cleaning on.
KxImgAutoCropParam autoCropParam(const AutoCropChoice& choice);

// True when the choice asks for any of crop, skew correction and filling.
bool autoCropWanted(const AutoCropChoice& choice);

// The page cropped, straightened or filled as chosen, in the page's type,
// top-down, with the page's resolution; its own size when crop is off. Null
// when nothing is chosen or nothing comes back.
OwnedImage autoCropPage(KxImage page, const AutoCropChoice& choice);
