// The table of fixed option ids by option name.
#include "fixed_ids.h"

#include <cstring>

#include "sane_ex.h"

namespace {

// 0x8801 onwards, in this order.
const char* const numbered_names[] = {
    "is-multiout", "multiout-type", "mode", "filter", "is-rid-multiout-red",
    "is-rid-answer-sheet-red", "is-erase-bkg", "bkg-color-range", "sharpen", "is-rid-morr",
    "is-rid-grid", "is-err-extension", "is-noise-optimize", "noise-size", "paper",
    "is-custom-area", "tl-x", "br-x", "tl-y", "br-y", "is-size-check", "page",
    "blank-sensitivity", "resolution", "image-quality", "is-exchange", "is-split",
    "is-anti-skew", "is-custom-gamma", "brightness", "contrast", "gamma",
    "is-erase-black-frame", "is-dark-sample", "threshold", "anti-noise-level", "margin",
    "bkg-fill-mode", "is-anti-permeate", "permeate-level", "is-rid-hole", "search-hole-range",
    "is-fill-color", "is-ultrosonic", "is-staple", "scan-mode", "scan-count", "direction",
    "is-rotate-bkg-180", "is-check-dog-ear", "dog-ear-size", "is-check-askew", "askew-range",
    "binary-threshold", "is-photo-mode", "double-feed", "is-wait-scan", "feed-strength",
    "time-to-sleep", "is-auto-strength", "feed-strength-value", "reverse-bw", "is-rid-hole-l",
    "search-hole-range-l", "is-rid-hole-r", "search-hole-range-r", "is-rid-hole-t",
    "search-hole-range-t", "is-rid-hole-b", "search-hole-range-b", "fold-type",
    "color-correction"};
// A name's position is its id, so the 72 names cover 0x8801 to 0x8848 and must keep the order of
// sane_fixed_id. This check catches a name added or lost, but not two swapped.
static_assert(sizeof(numbered_names) / sizeof(numbered_names[0]) == 72, "72 numbered names");

struct named_id {
  const char* name;
  int id;
};
// Option names whose ids lie outside the consecutive run, so each carries its id: 0x885C, 0x8866
// and 0x8867.
const named_id other_names[] = {{"language", SANE_OPT_ID_LANGUAGE},
                                {"initial-boot-time", SANE_OPT_ID_INITIAL_BOOT_TIME},
                                {"discardblank", SANE_OPT_ID_DISCARDBLANK}};

struct info_row {
  unsigned id;
  device_info info;
};
// Each id is written out because the ids have gaps: 0x885C is missing since it is the language
// option. 0x8866 is found both ways, by name through other_names and by id here.
const info_row info_rows[] = {
    {0x8849, {"total-cnt", 4}},     {0x884A, {"drv-ver", 255}},    {0x884B, {"company", 255}},
    {0x884C, {"copyright", 255}},   {0x884D, {"co-url", 255}},     {0x884E, {"co-tel", 255}},
    {0x884F, {"co-addr", 255}},     {0x8850, {"co-gps", 255}},     {0x8851, {"help", 4}},
    {0x8852, {"dev-vid", 4}},       {0x8853, {"dev-pid", 4}},      {0x8854, {"dev-name", 255}},
    {0x8855, {"dev-model", 255}},   {0x8856, {"dev-sn", 255}},     {0x8857, {"fmw-ver", 255}},
    {0x8858, {"ip-addr", 255}},     {0x8859, {"mac-addr", 255}},   {0x885A, {"custom-gamma", 1312}},
    {0x885B, {"roller-life", 4}},   {0x885D, {"motor-ver", 255}},  {0x885E, {"trans-img-fmt", 80}},
    {0x885F, {"free-buf", 8}},      {0x8866, {"initial-boot-time", 255}},
    {0x9900, {"login", 255}},       {0x9901, {"logout", 255}},     {0x9902, {"roll-cnt", 4}},
    {0x9903, {"drv-log", 255}},     {0x9904, {"devs-log", 255}}};
static_assert(sizeof(info_rows) / sizeof(info_rows[0]) == 28, "28 device-information ids");

}  // namespace

// The match is exact and case-sensitive. "mode" is at index 2, so it gives 0x8801 + 2 = 0x8803. No
// fixed id is 0, which leaves 0 free to mean none.
int fixed_id_of_name(const std::string& name) {
  for (size_t i = 0; i < sizeof(numbered_names) / sizeof(numbered_names[0]); ++i)
    if (name == numbered_names[i]) return SANE_OPT_ID_IS_MULTIOUT + static_cast<int>(i);
  for (const named_id& n : other_names)
    if (name == n.name) return n.id;
  return 0;
}

// The answer points into the constant table, so it stays valid and must not be freed. 0x8849 gives
// "total-cnt" with size 4, while a plain option id such as 0x8803 gives null; callers must check
// for that.
const device_info* device_info_key(unsigned id) {
  for (const info_row& row : info_rows)
    if (row.id == id) return &row.info;
  return nullptr;
}
