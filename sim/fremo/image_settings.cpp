// The device's own field table of the image-settings block, and reading a block by it.
#include "image_settings.h"

#include <cstring>

#include "fremo_protocol.h"

namespace kxsim::fremo {

// Turns the raw image-settings block into numbers that are looked up by name. The table gives each
// field's name, byte offset and type; decode walks it and value finds the result. The names are
// the lookup keys exactly as spelled, so changing one here makes value return 0 for callers that
// use the old spelling. Offsets have gaps because four-byte fields sit on multiples of four, and
// bytes without an entry survive only in raw_.
const std::vector<field_def>& image_settings_fields() {
  using t = field_type;
  static const std::vector<field_def> fields = {
      {"papertype", 0, t::u8},
      {"paperorientation", 1, t::u8},
      {"en_sizecheck", 2, t::u8},
      {"imageRotateDegree", 4, t::f32},
      {"is_duplex", 8, t::u8},
      {"en_fold", 9, t::u8},
      {"pixtype", 12, t::i32},
      {"automaticcolor", 16, t::i32},
      {"automaticcolortype", 20, t::i32},
      {"resolution_dst", 24, t::f32},
      {"resolution_native", 28, t::f32},
      {"gamma", 32, t::f32},
      {"contrast", 36, t::f32},
      {"brightness", 40, t::f32},
      {"threshold", 44, t::f32},
      {"is_autocontrast", 48, t::u8},
      {"is_autocrop", 49, t::u8},
      {"is_autodiscradblank_normal", 50, t::u8},
      {"discardblank_percent", 52, t::i32},
      {"is_autodiscradblank_vince", 56, t::u8},
      {"is_switchfrontback", 57, t::u8},
      {"autodescrew", 58, t::u8},
      {"multi_output_red", 59, t::u8},
      {"hsvcorrect", 60, t::u8},
      {"filter", 61, t::u8},
      {"sharpen", 62, t::u8},
      {"enhance_color", 63, t::u8},
      {"fillbackground", 64, t::u8},
      {"is_convex", 65, t::u8},
      {"noise", 68, t::i32},
      {"indent", 72, t::i32},
      {"AutoCrop_threshold", 76, t::i32},
      {"scannum", 80, t::u16},
      {"is_backrotate180", 82, t::u8},
      {"is_dogeardetection", 83, t::u8},
      {"hardwarecaps.capturepixtype", 84, t::u8},
      {"hardwarecaps.en_doublefeed", 85, t::u8},
      {"hardwarecaps.en_staplecheck", 86, t::u8},
      {"hardwarecaps.en_skewcheck", 87, t::u8},
      {"hardwarecaps.skewchecklevel", 88, t::u8},
      {"hardwarecaps.reserved", 92, t::i32},
      {"fillhole.is_fillhole", 96, t::u8},
      {"fillhole.fillholeratio", 100, t::i32},
      {"detachnoise.is_detachnoise", 104, t::u8},
      {"detachnoise.detachnoise", 108, t::i32},
      {"is_autotext", 112, t::u8},
      {"isfillcolor", 113, t::u8},
      {"detachnoise.refuseInflow", 116, t::i32},
      {"colorcorrection", 120, t::i32},
      {"removeMorr", 124, t::i32},
      {"errorExtention", 128, t::i32},
      {"textureRemove", 132, t::i32},
      {"splitimage", 136, t::i32},
      {"cropRect.enable", 140, t::i32},
      {"cropRect.x", 144, t::i32},
      {"cropRect.y", 148, t::i32},
      {"cropRect.width", 152, t::i32},
      {"cropRect.height", 156, t::i32},
      {"multioutputtype", 160, t::i32},
      {"darksample", 164, t::u8},
      {"dogeardistabce", 168, t::i32},
      {"fadeback", 172, t::u8},
      {"fadebackrange", 176, t::i32},
      {"isuoloadexceptionimage", 180, t::u8},
      {"holeratio_top", 184, t::i32},
      {"holeratio_bottom", 188, t::i32},
      {"holeratio_left", 192, t::i32},
      {"holeratio_right", 196, t::i32},
      {"fold_concatmode", 200, t::u8},
      {"HsvFilterType", 204, t::i32},
      {"is_colorcast", 208, t::u8},
  };
  return fields;
}

bool image_settings::decode(const std::vector<uint8_t>& block) {
  // Only the exact size is accepted, and a refused block leaves the previously decoded values in
  // place. The check also keeps the reads below in range.
  if (block.size() != image_settings_size) return false;
  raw_ = block;
  values_.clear();
  for (const auto& f : image_settings_fields()) {
    const uint8_t* p = block.data() + f.offset;
    // Four bytes are read even for a one-byte field, so a new entry must lie at least four bytes
    // before the block's end. Building the word by shifts gives little-endian order on any host.
    const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                          uint32_t(p[3]) << 24;
    double v = 0;
    switch (f.type) {
      case field_type::u8:
        v = p[0];
        break;
      case field_type::u16:
        // Unsigned: FF FF gives 65535, not -1.
        v = uint16_t(p[0] | p[1] << 8);
        break;
      case field_type::i32:
        // Signed: FF FF FF FF gives -1.
        v = int32_t(word);
        break;
      case field_type::f32: {
        float f32;
        // Copies the bits instead of converting the number: bytes 00 00 96 43 form the word
        // 0x43960000, which is 300.0 as a float.
        std::memcpy(&f32, &word, 4);
        v = f32;
        break;
      }
    }
    // A double holds each of the four types exactly, so one map serves them all and comparisons
    // with whole numbers are reliable.
    values_[f.name] = v;
  }
  return true;
}

// An unknown name, or a lookup with nothing decoded, gives 0, the same as a field that is zero. A
// switch such as "is_dogeardetection" therefore reads as off when no block has arrived.
double image_settings::value(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second;
}

}  // namespace kxsim::fremo
