// The crop dialog's choice turned into the automatic crop export's call.
#include "editor/page_crop.h"

// Runs the automatic crop in three stages: a check that something was chosen, the translation of
// the choice into library parameters, and the call itself. Settings whose group is switched off
// are replaced by fixed values here, so leftovers in the choice have no effect.
KxImgAutoCropParam autoCropParam(const AutoCropChoice& choice) {
  KxImgAutoCropParam param{};
  param.convex = choice.fillBlank ? choice.convex : 1;
  param.fillColor = choice.fillBlank ? choice.autoColor : 0;
  param.threshold = choice.useAdvancedParam ? choice.threshold : 40.0;
  param.noise = choice.useAdvancedParam ? choice.noise : 8;
  param.indent = choice.useAdvancedParam ? choice.indent : 5;
  param.normalCrop = 0;
  param.dispersion = 1;
  return param;
}

bool autoCropWanted(const AutoCropChoice& choice) {
  return choice.crop || choice.deskew || choice.fillBlank;
}

OwnedImage autoCropPage(KxImage page, const AutoCropChoice& choice) {
  KxImageInfo info{};
  uint32_t xDpi = 0, yDpi = 0;
  // The choice is checked before the page is touched. A null result stands for both nothing chosen
  // and a failure; a caller that must tell them apart asks autoCropWanted first.
  if (!autoCropWanted(choice) || KxBase_GetImageInfo(page, &info) != 0 ||
      KxBase_GetImageDpi(page, &xDpi, &yDpi) != 0)
    return nullptr;
  const KxImgAutoCropParam param = autoCropParam(choice);
  KxImage result = nullptr;
  if (KxImgProc_ImageAutoCrop(page, choice.crop, choice.deskew, choice.fillBlank, &param, int(info.width),
                              int(info.height), info.type, KXBASE_IMGORIGIN_TOP, &result) != 0)
    return nullptr;
  OwnedImage owned(result);
  // The resolution was read from the source page and is set on the result explicitly.
  KxBase_SetImageDpi(result, xDpi, yDpi);
  return owned;
}
