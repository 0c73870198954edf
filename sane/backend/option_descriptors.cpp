// Building SANE option descriptors from the driver's option JSON.
#include "option_descriptors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "option_json.h"
#include "sane_log.h"

// Builds SANE option descriptors from the driver's JSON and keeps the pointers inside them valid.
// build_descriptor picks the SANE type, fills the constraint through build_number or
// set_string_list, then settles size, capabilities, unit and description. It calls bind last, so
// that d points at the final storage. take_contents moves another record's storage into this one
// and binds again. The record owns the texts, words and list block, so replacing one of them calls
// for another bind before d is used.
void descriptor_record::take_contents(descriptor_record& other) {
  d = other.d;
  name = std::move(other.name);
  title = std::move(other.title);
  desc = std::move(other.desc);
  words = std::move(other.words);
  string_list = std::move(other.string_list);
  bind();
}

// Moving or assigning a string or vector can change its buffer, so the raw pointers in d are set
// afresh from the current ones. constraint_type selects the union member and must be final by now.
void descriptor_record::bind() {
  d.name = name.c_str();
  d.title = title.c_str();
  d.desc = desc.c_str();
  switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
      // The three words min, max and quant are read in place as a SANE_Range, so a RANGE record
      // must hold them in that order.
      d.constraint.range = reinterpret_cast<const SANE_Range*>(words.data());
      break;
    case SANE_CONSTRAINT_WORD_LIST: d.constraint.word_list = words.data(); break;
    case SANE_CONSTRAINT_STRING_LIST:
      d.constraint.string_list = reinterpret_cast<const SANE_String_Const*>(string_list.get());
      break;
    // Clears a pointer that d may have brought along from another record.
    default: d.constraint.range = nullptr; break;
  }
}

void descriptor_record::set_string_list(const std::vector<std::string>& texts) {
  // One block holds everything: the pointers come first, where the allocation is aligned for them,
  // and the texts follow.
  const size_t pointers = (texts.size() + 1) * sizeof(char*);
  size_t bytes = pointers;
  // Each text takes its length plus the terminating zero, rounded up to a multiple of 4: 5
  // characters need 6 bytes and take 8.
  for (const std::string& t : texts) bytes += (t.size() + 1 + 3) & ~size_t(3);
  string_list.reset(new char[bytes]());
  auto** list = reinterpret_cast<char**>(string_list.get());
  char* text = string_list.get() + pointers;
  for (size_t i = 0; i < texts.size(); ++i) {
    memcpy(text, texts[i].c_str(), texts[i].size() + 1);
    list[i] = text;
    // This must round exactly as the size sum above does, or the last texts would run past the
    // block.
    text += (texts[i].size() + 1 + 3) & ~size_t(3);
  }
  // Readers walk the list until this null, as no count is stored with it.
  list[texts.size()] = nullptr;
  d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
}

SANE_Unit unit_of_name(const std::string& name) {
  if (name == "resolution") return SANE_UNIT_DPI;
  if (name == "tl-x" || name == "br-x" || name == "tl-y" || name == "br-y") return SANE_UNIT_MM;
  return SANE_UNIT_NONE;
}

namespace {

// The driver steps the area corners by a tenth of the page; a frontend that
// honours the step would snap every area to it. A length in millimetres is
// offered in steps of a tenth of a millimetre at most.
constexpr SANE_Word finest_length_step = SANE_FIX(0.1);

// A title without the blanks that indent it under the option it belongs to.
std::string unindented(const std::string& title) {
  // A title made of blanks alone becomes empty.
  const size_t first = title.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : title.substr(first);
}

// Fills type and constraint of "int" and "float" options.
void build_number(descriptor_record& r, const std::string& name, bool is_int, const cJSON* range) {
  r.d.type = is_int ? SANE_TYPE_INT : SANE_TYPE_FIXED;
  if (!range) return;
  const cJSON* min = cJSON_GetObjectItemCaseSensitive(range, "min");
  // A numeric "min" makes the constraint a range, and otherwise an array makes it a word list.
  // Anything else leaves the option without a constraint.
  if (cJSON_IsNumber(min)) {
    const cJSON* max = cJSON_GetObjectItemCaseSensitive(range, "max");
    const cJSON* step = cJSON_GetObjectItemCaseSensitive(range, "step");
    if (is_int) {
      const int lo = json_int(min), hi = json_int(max);
      const int quant = step ? json_int(step) : 1;
      r.words = {lo, hi, quant};
      sane_log(1, "%s range: [%d, +%d, %d]\n", name.c_str(), lo, quant, hi);
    } else {
      const double lo = json_real(min), hi = json_real(max);
      // Without a "step" the quant is a tenth of the span: 0 to 210 gives 21. build_descriptor
      // lowers it afterwards for lengths in millimetres.
      const double quant = step ? json_real(step) : (hi - lo) / 10;
      // Fixed words carry 16 fraction bits, so 0.5 is stored as 32768.
      r.words = {to_fixed(lo), to_fixed(hi), to_fixed(quant)};
      sane_log(1, "%s range: (%f, +%f, %f)\n", name.c_str(), lo, quant, hi);
    }
    r.d.constraint_type = SANE_CONSTRAINT_RANGE;
    return;
  }
  if (!cJSON_IsArray(range)) return;
  std::vector<SANE_Word> values;
  for (const cJSON* member = range->child; member; member = member->next) {
    // Going through text lets the array hold numbers as well as strings such as "300".
    const std::string text = json_value_text(member, is_int);
    values.push_back(is_int ? static_cast<SANE_Word>(strtol(text.c_str(), nullptr, 10))
                            : to_fixed(strtod(text.c_str(), nullptr)));
  }
  if (values.empty()) return;
  // SANE expects the count in front of the values: 100, 200, 300 become {3, 100, 200, 300}.
  r.words.assign(1, static_cast<SANE_Word>(values.size()));
  r.words.insert(r.words.end(), values.begin(), values.end());
  r.d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
}

}  // namespace

std::unique_ptr<descriptor_record> build_descriptor(const std::string& name, const cJSON* object) {
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(object, "type");
  if (!cJSON_IsString(type)) return nullptr;
  const std::string t = type->valuestring;
  auto r = std::make_unique<descriptor_record>();
  r->name = name;
  r->title = json_key_text(cJSON_GetObjectItemCaseSensitive(object, "title"));
  r->desc = json_key_text(cJSON_GetObjectItemCaseSensitive(object, "desc"));
  r->d.constraint_type = SANE_CONSTRAINT_NONE;
  const cJSON* range = cJSON_GetObjectItemCaseSensitive(object, "range");
  int longest = 0;
  if (t == "bool") {
    r->d.type = SANE_TYPE_BOOL;
  } else if (t == "button") {
    r->d.type = SANE_TYPE_BUTTON;
  } else if (t == "group") {
    r->d.type = SANE_TYPE_GROUP;
  } else if (t == "string") {
    r->d.type = SANE_TYPE_STRING;
    if (cJSON_IsArray(range) && range->child) {
      std::vector<std::string> texts;
      for (const cJSON* member = range->child; member; member = member->next) {
        // String ids are replaced by their texts before measuring, so longest is the byte length
        // of what the frontend really gets.
        texts.push_back(string_id_text(json_value_text(member, false)));
        longest = std::max(longest, static_cast<int>(texts.back().size()));
      }
      r->set_string_list(texts);
    }
  } else if (t == "int" || t == "float") {
    build_number(*r, name, t == "int", range);
  } else {
    return nullptr;
  }

  const cJSON* size = cJSON_GetObjectItemCaseSensitive(object, "size");
  // A missing size counts as 0; a string list with a non-empty text then gets its size from the
  // longest one.
  r->d.size = cJSON_IsNumber(size) ? size->valueint : 0;
  // Room for the longest list text and its terminating zero.
  if (longest && r->d.size <= longest) {
    // Gives a multiple of 4 with at least 4 bytes to spare: a longest text of 10 bytes gives 17,
    // cut down to 16.
    const int resized = (longest + 7) & ~3;
    sane_log(1, "Resize size of '%s' from %d to %d\n", name.c_str(), r->d.size, resized);
    r->d.size = resized;
  }
  // An option starts out settable, readable and automatic. The JSON has to say "auto": false to
  // drop the automatic part; a missing key keeps it.
  r->d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT | SANE_CAP_AUTOMATIC;
  if (cJSON_IsFalse(cJSON_GetObjectItemCaseSensitive(object, "auto"))) r->d.cap &= ~SANE_CAP_AUTOMATIC;
  if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(object, "readonly"))) {
    // Without the select bits a frontend can still read the value but cannot set it.
    r->d.cap &= ~(SANE_CAP_SOFT_SELECT | SANE_CAP_HARD_SELECT);
    r->d.cap |= SANE_CAP_SOFT_DETECT;
  }
  const cJSON* cat = cJSON_GetObjectItemCaseSensitive(object, "cat");
  if (cJSON_IsString(cat) && strcmp(cat->valuestring, "advanced") == 0) r->d.cap |= SANE_CAP_ADVANCED;
  // Set before the step limit below, which applies to options in millimetres only.
  r->d.unit = unit_of_name(name);
  if (r->d.unit == SANE_UNIT_MM && r->d.constraint_type == SANE_CONSTRAINT_RANGE && r->d.type == SANE_TYPE_FIXED &&
      r->words[2] > finest_length_step)
    r->words[2] = finest_length_step;
  // Frontends show the description under every option: one the driver left
  // empty is its title.
  if (r->desc.empty()) r->desc = unindented(r->title);
  // Has to follow the last change to desc, since assigning it may move its buffer.
  r->bind();
  return r;
}

const SANE_Option_Descriptor* option_count_descriptor() {
  // Static, so the pointer handed out stays valid for the life of the process. Its lack of a
  // select bit makes the count read-only.
  static const SANE_Option_Descriptor count = {
      "option-count", "", "Number of options", SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word),
      SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_NONE, {nullptr}};
  return &count;
}
