// The options added for plain SANE frontends ("duplex", "source", "page-width", "page-height") and their paper table.
#include "added_options.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lang.h"
#include "option_value_text.h"
#include "sane_log.h"

namespace {

// Presents the driver's text options "page" and "paper" as four simpler options and converts
// values in both directions. offer() spots the two driver descriptors and registers entries, whose
// descriptors slot() makes once and reuses. to_target_text() turns a frontend value into driver
// text, and from_target_text() does the reverse. Page width and height arrive one at a time while
// the driver takes one paper name, so width_ and height_ remember the pair between calls.
struct paper_row {
  const char* name;  // default language
  int width, height;
};

// Row order matters: among equal distances match_paper() keeps the earlier row, so 297 x 420 gives
// A3 and not the row after it. Row 0 is also the fallback size in from_target_text().
const paper_row papers[] = {
    {"A3", 297, 420},     {"8开", 297, 420},   {"A4横向", 297, 210}, {"B4", 257, 364},
    {"B5横向", 250, 176}, {"A4", 210, 297},    {"16开", 210, 285},   {"A5横向", 210, 148},
    {"B5", 176, 250},     {"B6横向", 176, 125}, {"A5", 148, 210},     {"A6横向", 148, 105},
    {"B6", 125, 176},     {"A6", 105, 148}};

const char* const match_original = "匹配原始尺寸";
const char* const one_side = "单面";
const char* const two_sides = "双面";

struct added_spec {
  const char* name;
  const char* title;
  const char* desc;
  SANE_Value_Type type;
  SANE_Unit unit;
  // default_value() parses this by type: "true" becomes 1, "210" the integer 210.
  const char* default_text;
};

// The sources a plain frontend chooses from, over the driver's sides to scan.
const char* const source_front = "ADF Front";
const char* const source_duplex = "ADF Duplex";

const added_spec specs[] = {
    {"duplex", "Duplex", "set page to be simplex or duplex", SANE_TYPE_BOOL, SANE_UNIT_NONE, "true"},
    {SANE_NAME_SCAN_SOURCE, SANE_TITLE_SCAN_SOURCE, SANE_DESC_SCAN_SOURCE, SANE_TYPE_STRING, SANE_UNIT_NONE,
     source_duplex},
    {"page-width", "Page Width", "set page width", SANE_TYPE_INT, SANE_UNIT_MM, "210"},
    {"page-height", "Page Height", "set page height", SANE_TYPE_INT, SANE_UNIT_MM, "297"}};

const added_spec& spec_of(const std::string& name) {
  for (const added_spec& s : specs)
    if (name == s.name) return s;
  // offer() passes only names that have a row, so this merely gives the function something to
  // return.
  return specs[0];
}

int largest_paper_side() {
  int side = 0;
  for (const paper_row& p : papers) side = std::max({side, p.width, p.height});
  return side;
}

const char* current(const char* text) { return from_default_language(text, nullptr); }

// A zeroed block of the target's size + 4 holding a text; null when the
// target has no room for it.
char* target_block(const SANE_Option_Descriptor* target, const char* text, int* size) {
  const size_t room = static_cast<size_t>(target->size > 0 ? target->size : 0);
  char* block = static_cast<char*>(calloc(1, room + 4));
  if (!block) return nullptr;
  // At most room + 3 bytes are copied, so the last byte of the zeroed block always ends the text:
  // a target size of 16 gives 20 bytes and up to 19 of text.
  strncpy(block, text, room + 3);
  *size = target->size;
  return block;
}

}  // namespace

added_options::added_options(int base) : base_(base) {}

added_option& added_options::slot(const std::string& name) {
  for (auto& s : slots_)
    if (s->record->name == name) return *s;
  const added_spec& spec = spec_of(name);
  auto s = std::make_unique<added_option>();
  s->record = std::make_unique<descriptor_record>();
  descriptor_record& r = *s->record;
  r.name = spec.name;
  r.title = spec.title;
  r.desc = spec.desc;
  r.d.type = spec.type;
  r.d.unit = spec.unit;
  r.d.size = sizeof(SANE_Word);
  r.d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT | SANE_CAP_AUTOMATIC;
  r.d.constraint_type = SANE_CONSTRAINT_NONE;
  if (spec.unit == SANE_UNIT_MM) {
    // Frontends show a length's unit with its range: every paper of the table fits.
    r.words = {0, largest_paper_side(), 1};
    r.d.constraint_type = SANE_CONSTRAINT_RANGE;
  }
  if (spec.type == SANE_TYPE_STRING) {
    // Replaces the word size set above; 16 bytes hold the longer source, "ADF Duplex", with its
    // zero.
    r.d.size = 16;
    r.set_string_list({source_front, source_duplex});
  }
  r.bind();
  s->default_text = spec.default_text;
  // The vector owns pointers, not the options themselves, so its growth leaves the addresses held
  // in entries_ valid.
  slots_.push_back(std::move(s));
  return *slots_.back();
}

void added_options::add(const std::string& name, int target_number, const SANE_Option_Descriptor* target) {
  added_option& s = slot(name);
  // Numbers follow the position in entries_, so this must come before the push_back: with a base
  // of 30 the first two entries get 30 and 31.
  s.number = base_ + static_cast<int>(entries_.size());
  s.target = target;
  s.target_number = target_number;
  entries_.push_back(&s);
}

void added_options::offer(int target_number, const SANE_Option_Descriptor* target) {
  if (!target || !target->name) return;
  // Checking "duplex" is enough, because both options are added together; a second "page"
  // descriptor adds nothing.
  if (strcmp(target->name, "page") == 0 && !find("duplex")) {
    add("duplex", target_number, target);
    add(SANE_NAME_SCAN_SOURCE, target_number, target);
  } else if (strcmp(target->name, "paper") == 0 && !find("page-width")) {
    add("page-width", target_number, target);
    add("page-height", target_number, target);
  }
}

// width_ and height_ survive this, and numbering starts again at base_ with the next add().
void added_options::clear_entries() { entries_.clear(); }

added_option* added_options::find(int number) {
  for (added_option* e : entries_)
    if (e->number == number) return e;
  return nullptr;
}

added_option* added_options::find(const std::string& name) {
  for (added_option* e : entries_)
    if (e->record->name == name) return e;
  return nullptr;
}

const char* added_options::match_paper(int width, int height) {
  // Unsigned: the squared distances of far-off sizes wrap instead of overflowing.
  uint32_t best = 41600;
  // Stays chosen when no paper is nearer than about 204 mm (the square root of 41600), as for 600
  // x 600.
  const char* chosen = match_original;
  for (const paper_row& p : papers) {
    const uint32_t dw = static_cast<uint32_t>(width) - static_cast<uint32_t>(p.width);
    const uint32_t dh = static_cast<uint32_t>(height) - static_cast<uint32_t>(p.height);
    // For 200 x 290, A4 scores 100 + 49 = 149 and the 210 x 285 row 100 + 25 = 125, so the latter
    // wins. A negative difference wraps, but its square comes out right modulo 2^32.
    const uint32_t d = dw * dw + dh * dh;
    if (d < best) {
      best = d;
      chosen = p.name;
    }
  }
  return chosen;
}

char* added_options::to_target_text(const added_option& entry, const void* value, int* size) {
  const std::string& name = entry.record->name;
  if (name == SANE_NAME_SCAN_SOURCE) {
    const char* text = static_cast<const char*>(value);
    if (strcmp(text, source_front) == 0) return target_block(entry.target, current(one_side), size);
    if (strcmp(text, source_duplex) == 0) return target_block(entry.target, current(two_sides), size);
    return nullptr;
  }
  const SANE_Word word = *static_cast<const SANE_Word*>(value);
  if (name == "duplex") return target_block(entry.target, current(word == 1 ? two_sides : one_side), size);
  if (!entry.target || strcmp(entry.target->name, "paper") != 0) return nullptr;
  // Only one side changes per call, and the match uses the other as last remembered. On a fresh
  // object a width of 210 pairs with height 0 and gives the 148 x 105 row (62² + 105² = 14869); a
  // height of 297 then hits A4 exactly.
  if (name == "page-width")
    width_ = word;
  else
    height_ = word;
  const char* text = current(match_paper(width_, height_));
  sane_log(1, "match paper(%u * %u) to '%s'\n", static_cast<unsigned>(width_),
           static_cast<unsigned>(height_), text);
  return target_block(entry.target, text, size);
}

void added_options::from_target_text(const added_option& entry, const std::string& text, void* value) {
  const std::string& name = entry.record->name;
  if (name == SANE_NAME_SCAN_SOURCE) {
    // Any text other than the one-sided one reads as duplex, and the "duplex" option below follows
    // the same rule.
    const char* source = text != current(one_side) ? source_duplex : source_front;
    copy_bounded_text(source, entry.record->d.size, value);
    return;
  }
  auto* word = static_cast<SANE_Word*>(value);
  if (name == "duplex") {
    *word = text != current(one_side) ? 1 : 0;
    return;
  }
  if (!entry.target || strcmp(entry.target->name, "paper") != 0) return;
  // A paper without a size of its own (match original size, the largest
  // sizes) reads as the largest paper, in millimetres as the option is.
  width_ = papers[0].width;
  height_ = papers[0].height;
  for (const paper_row& p : papers) {
    // Matching is by name, so papers of equal size stay distinct. Both sides are stored even
    // though one is returned: after "A5" a new width is paired with height 210.
    if (text == current(p.name)) {
      width_ = p.width;
      height_ = p.height;
      break;
    }
  }
  *word = name == "page-width" ? width_ : height_;
}

void* added_options::default_value(int number) {
  added_option* e = find(number);
  if (!e) return nullptr;
  const SANE_Option_Descriptor& d = e->record->d;
  const std::string& text = e->default_text;
  void* block = calloc(1, static_cast<size_t>(d.size) + 4);
  if (!block) return nullptr;
  SANE_Word word = 0;
  switch (d.type) {
    case SANE_TYPE_INT: word = static_cast<SANE_Word>(strtol(text.c_str(), nullptr, 10)); break;
    case SANE_TYPE_FIXED: word = SANE_FIX(strtod(text.c_str(), nullptr)); break;
    case SANE_TYPE_BOOL: word = text == "true" ? 1 : 0; break;
    // Returns at once, because the memcpy after the switch would overwrite the first characters
    // with the zero word. The 4 spare zero bytes end even a text that fills the whole size.
    case SANE_TYPE_STRING: memcpy(block, text.c_str(), std::min(text.size(), static_cast<size_t>(d.size))); return block;
    default: break;
  }
  memcpy(block, &word, sizeof(word));
  return block;
}
