// The scanner's 64-bit word of option flags and small option codes. Fields
// are read and written by explicit shift and mask; the word is atomic because
// the option handlers write it on the front end's thread while the image
// thread reads it during a scan.
#pragma once

#include <atomic>
#include <cstdint>

struct prc_field {
  unsigned shift;
  unsigned width;
};

namespace prc {
inline constexpr prc_field rid_multiout_red{0, 1};
inline constexpr prc_field rid_answer_sheet_red{1, 1};
inline constexpr prc_field erase_bkg{2, 1};
inline constexpr prc_field noise_optimize{3, 1};
inline constexpr prc_field exchange{4, 1};
inline constexpr prc_field split{5, 1};
inline constexpr prc_field rid_hole{6, 1};
inline constexpr prc_field dark_sample{7, 1};
inline constexpr prc_field rotate_bkg_180{8, 1};
inline constexpr prc_field check_dog_ear{9, 1};
inline constexpr prc_field anti_permeate{10, 1};
inline constexpr prc_field rid_morr{11, 1};
inline constexpr prc_field err_extension{12, 1};
inline constexpr prc_field rid_grid{13, 1};
inline constexpr prc_field bkg_fill_mode{14, 2};
inline constexpr prc_field permeate_level{16, 3};
inline constexpr prc_field multi_out{19, 3};
inline constexpr prc_field erase_black_frame{22, 1};
inline constexpr prc_field anti_skew{23, 1};
inline constexpr prc_field filter{24, 3};
inline constexpr prc_field mode{27, 3};
inline constexpr prc_field page{30, 3};
inline constexpr prc_field paper{33, 8};
inline constexpr prc_field sharpen{41, 4};
inline constexpr prc_field direction{45, 4};
}  // namespace prc

class image_prc_param {
 public:
  unsigned get(prc_field f) const {
    return static_cast<unsigned>((value_.load() >> f.shift) & mask(f));
  }
  bool is_on(prc_field f) const { return get(f) != 0; }
  // Keeps the bits of the value that fit the field.
  void set(prc_field f, unsigned v) {
    uint64_t old = value_.load();
    uint64_t now;
    do {
      now = (old & ~(mask(f) << f.shift)) | ((static_cast<uint64_t>(v) & mask(f)) << f.shift);
    } while (!value_.compare_exchange_weak(old, now));
  }
  uint64_t value() const { return value_.load(); }
  void set_value(uint64_t v) { value_.store(v); }

 private:
  static uint64_t mask(prc_field f) { return (uint64_t{1} << f.width) - 1; }

  std::atomic<uint64_t> value_{0};
};
