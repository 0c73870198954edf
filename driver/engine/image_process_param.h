// The image-processing block built at every scan start from the options: kept
// by the scanner for the image pipeline and sent to Fremo-family devices, so
// its layout is a wire format (little-endian, fixed offsets, unlisted bytes 0).
// The field names are those of the block's log lines. The pipeline's own
// descriptions call some fields otherwise: paper_orientation
// (paperorientation), is_split (splitimage), fade_range (fadebackrange),
// search_hole_range_t/b/l/r (holeratio_top/bottom/left/right),
// multi_output_type (multioutputtype), refuseInflow (detachnoise.refuseInflow,
// which is a field of its own, not part of detachnoise).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct image_process_param {
  uint8_t papertype;
  uint8_t paperorientation;
  uint8_t en_sizecheck;
  uint8_t pad3;
  float imageRotateDegree;
  uint8_t is_duplex;
  uint8_t en_fold;
  uint8_t pad10[2];
  int32_t pixtype;
  int32_t automaticcolor;
  int32_t automaticcolortype;
  float resolution_dst;
  float resolution_native;
  float gamma;
  float contrast;
  float brightness;
  float threshold;
  uint8_t is_autocontrast;
  uint8_t is_autocrop;
  uint8_t is_autodiscradblank_normal;
  uint8_t pad51;
  int32_t discardblank_percent;
  uint8_t is_autodiscradblank_vince;
  uint8_t is_switchfrontback;
  uint8_t autodescrew;
  uint8_t multi_output_red;
  uint8_t hsvcorrect;
  uint8_t filter;
  uint8_t sharpen;
  uint8_t enhance_color;
  uint8_t fillbackground;
  uint8_t is_convex;
  uint8_t pad66[2];
  int32_t noise;
  int32_t indent;
  int32_t AutoCrop_threshold;
  uint16_t scannum;
  uint8_t is_backrotate180;
  uint8_t is_dogeardetection;
  struct {
    uint8_t capturepixtype;
    uint8_t en_doublefeed;
    uint8_t en_staplecheck;
    uint8_t en_skewcheck;
    uint8_t skewchecklevel;
    uint8_t pad[3];
    int32_t reserved;
  } hardwarecaps;
  struct {
    uint8_t is_fillhole;
    uint8_t pad[3];
    int32_t fillholeratio;
  } fillhole;
  struct {
    uint8_t is_detachnoise;
    uint8_t pad[3];
    int32_t detachnoise;
  } detachnoise;
  uint8_t is_autotext;
  uint8_t isfillcolor;
  uint8_t pad114[2];
  int32_t refuseInflow;  // logged as detachnoise.refuseInflow
  int32_t colorcorrection;
  int32_t removeMorr;
  int32_t errorExtention;
  int32_t textureRemove;
  int32_t splitimage;
  struct {
    int32_t enable;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
  } cropRect;
  int32_t multioutputtype;
  uint8_t darksample;
  uint8_t pad165[3];
  int32_t dogeardistabce;
  uint8_t fadeback;
  uint8_t pad173[3];
  int32_t fadebackrange;
  uint8_t isuoloadexceptionimage;
  uint8_t pad181[3];
  int32_t holeratio_top;
  int32_t holeratio_bottom;
  int32_t holeratio_left;
  int32_t holeratio_right;
  uint8_t fold_concatmode;
  uint8_t pad201[3];
  int32_t HsvFilterType;
  uint8_t is_colorcast;
  uint8_t pad209[3];
  uint8_t reserved[4096];
};
#pragma pack(pop)

static_assert(sizeof(image_process_param) == 4308, "image_process_param is 4308 bytes");
static_assert(offsetof(image_process_param, pixtype) == 12, "pixtype at 12");
static_assert(offsetof(image_process_param, noise) == 68, "noise at 68");
static_assert(offsetof(image_process_param, scannum) == 80, "scannum at 80");
static_assert(offsetof(image_process_param, hardwarecaps) == 84, "hardwarecaps at 84");
static_assert(offsetof(image_process_param, fillhole) == 96, "fillhole at 96");
static_assert(offsetof(image_process_param, is_autotext) == 112, "is_autotext at 112");
static_assert(offsetof(image_process_param, refuseInflow) == 116, "refuseInflow at 116");
static_assert(offsetof(image_process_param, cropRect) == 140, "cropRect at 140");
static_assert(offsetof(image_process_param, multioutputtype) == 160, "multioutputtype at 160");
static_assert(offsetof(image_process_param, fadebackrange) == 176, "fadebackrange at 176");
static_assert(offsetof(image_process_param, holeratio_top) == 184, "holeratio_top at 184");
static_assert(offsetof(image_process_param, fold_concatmode) == 200, "fold_concatmode at 200");
static_assert(offsetof(image_process_param, HsvFilterType) == 204, "HsvFilterType at 204");
static_assert(offsetof(image_process_param, is_colorcast) == 208, "is_colorcast at 208");
static_assert(offsetof(image_process_param, reserved) == 212, "reserved at 212");
