// The 4308-byte image-settings block the host sends after register 20, as
// the device reads it: its own table of field offsets and types. Every field
// is kept by name so tests can look at what the host sent.
#pragma once

#include "kxsim_api.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kxsim::fremo {

enum class field_type { u8, i32, u16, f32 };

struct field_def {
  const char* name;
  uint32_t offset;
  field_type type;
};

// Every named field of the block, in offset order.
KXSIM_API const std::vector<field_def>& image_settings_fields();

class KXSIM_API image_settings {
 public:
  // Decodes a block; false when it is not exactly 4308 bytes.
  bool decode(const std::vector<uint8_t>& block);
  bool present() const { return !raw_.empty(); }
  // A field by its name; 0 for an unknown name or before a block arrived.
  double value(const std::string& name) const;
  const std::vector<uint8_t>& raw() const { return raw_; }

  // The fields the device acts on.
  int pixtype() const { return int(value("pixtype")); }
  double resolution() const { return value("resolution_dst"); }
  bool duplex() const { return value("is_duplex") != 0; }
  // Images to deliver: 0xFFFF for no limit.
  int scannum() const { return int(value("scannum")); }
  bool switch_front_back() const { return value("is_switchfrontback") != 0; }
  bool discard_blank() const {
    return value("is_autodiscradblank_normal") != 0 || value("is_autodiscradblank_vince") != 0;
  }
  // The custom area in pixels at the capture resolution, when it is on.
  bool custom_area() const { return value("cropRect.enable") != 0; }
  int area(int i) const {
    static const char* const names[4] = {"cropRect.x", "cropRect.y", "cropRect.width", "cropRect.height"};
    return int(value(names[i]));
  }
  // Keep the image of a double-fed sheet.
  bool keep_double_fed_image() const { return value("isuoloadexceptionimage") != 0; }

 private:
  std::vector<uint8_t> raw_;
  std::map<std::string, double> values_;
};

}  // namespace kxsim::fremo
