// The fake SANE device: descriptors built from the rows, values, answers and
// the log of every call.
#include "fake_sane_device.h"

#include <cstdio>
#include <cstring>

#include "sane_ex.h"

namespace fake {

namespace {

// The table's functions are static and ignore the handle, so they find their device here. The
// newest device takes the place and any destructor clears it, so tests keep one device alive at a
// time. The pointer itself is not covered by the device's lock: calls from other threads must have
// ended before the device goes away.
device* current = nullptr;

}  // namespace

// The descriptor points into the row and the two lists beside it, so an entry must never be copied
// or moved. That is why entries are allocated one by one and the vector holds pointers.
struct device::entry {
  option_row row;
  SANE_Option_Descriptor descriptor{};
  std::vector<SANE_Word> word_list;
  std::vector<const char*> string_list;
  fake::set_rule rule;
};

device::device(std::vector<option_row> rows) : tone_(initial_tone_record()) {
  // SANE reserves option 0 for the option count, so a blank row goes in front and the caller's
  // first row becomes option 1.
  rows.insert(rows.begin(), option_row{});
  for (option_row& row : rows) {
    auto* e = new entry;
    // The row must reach its final place before the pointers below are taken, since moving a short
    // string changes the address of its characters.
    e->row = std::move(row);
    SANE_Option_Descriptor& d = e->descriptor;
    d.name = e->row.name.c_str();
    d.title = e->row.title.c_str();
    d.desc = e->row.title.c_str();
    d.type = e->row.type;
    d.unit = SANE_UNIT_NONE;
    d.size = e->row.type == SANE_TYPE_GROUP ? 0 : e->row.size;
    d.cap = e->row.type == SANE_TYPE_GROUP ? 0 : e->row.cap;
    d.constraint_type = e->row.constraint;
    if (e->row.constraint == SANE_CONSTRAINT_RANGE) d.constraint.range = &e->row.range;
    if (e->row.constraint == SANE_CONSTRAINT_WORD_LIST) {
      // A SANE word list starts with its length: 100, 200, 300 becomes 3, 100, 200, 300. The
      // pointer is taken after the list is filled, because growth could move the storage.
      e->word_list.push_back(static_cast<SANE_Word>(e->row.words.size()));
      e->word_list.insert(e->word_list.end(), e->row.words.begin(), e->row.words.end());
      d.constraint.word_list = e->word_list.data();
    }
    if (e->row.constraint == SANE_CONSTRAINT_STRING_LIST) {
      for (const std::string& s : e->row.strings) e->string_list.push_back(s.c_str());
      // SANE string lists end with a null pointer.
      e->string_list.push_back(nullptr);
      d.constraint.string_list = e->string_list.data();
    }
    // A row without a default gets its starting value as one, so an automatic set returns it to
    // where it began.
    if (e->row.default_value.empty()) e->row.default_value = e->row.value;
    entries_.push_back(e);
  }
  entries_[0]->row.title = "Number of options";
  // The count includes entry 0 itself: six rows give 7.
  entries_[0]->row.value = word(static_cast<int32_t>(entries_.size()));
  // Needs all entries in place, because an option may depend on one that comes later in the list.
  update_activity();
  current = this;
}

device::~device() {
  current = nullptr;
  for (entry* e : entries_) delete e;
}

sane_api_table device::table() const {
  sane_api_table api{};
  api.get_option_descriptor_ex = &device::get_descriptor;
  api.control_option_ex = &device::control;
  return api;
}

void device::set_rule(const std::string& option, fake::set_rule rule) {
  std::lock_guard<std::mutex> guard(lock_);
  // find takes a name as the address of its characters. An unknown name is ignored, and so is
  // entry 0.
  const int n = find(reinterpret_cast<uintptr_t>(option.c_str()));
  if (n > 0) entries_[static_cast<size_t>(n)]->rule = std::move(rule);
}

void device::set_info(unsigned fixed_id, const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  info_.emplace_back(fixed_id, bytes);
}

std::vector<call> device::log() const {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

std::vector<call> device::sets() const {
  std::vector<call> out;
  // log() takes the lock and returns a copy. Locking here as well would deadlock, as the mutex is
  // not recursive. Refused sets are included, because they are logged before they are answered.
  for (const call& c : log())
    if (c.function == "control_option" && (c.action == SANE_ACTION_SET_VALUE || c.action == SANE_ACTION_SET_AUTO))
      out.push_back(c);
  return out;
}

void device::clear_log() {
  std::lock_guard<std::mutex> guard(lock_);
  log_.clear();
}

// An unknown name gives an empty string, just as an option with an empty value does.
std::string device::value_of(const std::string& option) const {
  std::lock_guard<std::mutex> guard(lock_);
  const int n = find(reinterpret_cast<uintptr_t>(option.c_str()));
  return n > 0 ? entries_[static_cast<size_t>(n)]->row.value : std::string();
}

int32_t device::word_of(const std::string& option) const {
  const std::string bytes = value_of(option);
  int32_t w = 0;
  // Copies at most four bytes, so an unknown option reads as 0 and a short value is filled up with
  // zeros.
  memcpy(&w, bytes.data(), std::min(bytes.size(), sizeof w));
  return w;
}

custom_tone_record device::tone() const {
  std::lock_guard<std::mutex> guard(lock_);
  return tone_;
}

// Bypasses the call log, so a test can prepare the record without adding a set.
void device::set_tone(const custom_tone_record& record) {
  std::lock_guard<std::mutex> guard(lock_);
  tone_ = record;
}

int device::number_of(const std::string& option) const {
  std::lock_guard<std::mutex> guard(lock_);
  return find(reinterpret_cast<uintptr_t>(option.c_str()));
}

// The caller holds the lock. Values below 0x10000 are option numbers and anything higher is the
// address of a name. Groups can be found by number but not by name, and the first of two equal
// names wins.
int device::find(uintptr_t option) const {
  if (option < 0x10000) return option < entries_.size() ? static_cast<int>(option) : -1;
  const char* name = reinterpret_cast<const char*>(option);
  for (size_t n = 1; n < entries_.size(); ++n)
    if (entries_[n]->row.type != SANE_TYPE_GROUP && entries_[n]->row.name == name) return static_cast<int>(n);
  return -1;
}

// The order of the tests matters: names first, then fixed ids in hex such as "0x885A", then
// numbers. Entry 0 and groups have no name, so they appear as "#0" or "#1".
std::string device::label(uintptr_t option) const {
  if (option >= 0x10000) return reinterpret_cast<const char*>(option);
  if (option >= 0x8800) {
    char text[16];
    snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(option));
    return text;
  }
  if (option < entries_.size() && !entries_[option]->row.name.empty()) return entries_[option]->row.name;
  return "#" + std::to_string(option);
}

// Activity depends on the other option's value and not on whether that one is active, so one pass
// is enough. Values are compared as raw bytes, so a switch needs word(1), not "1". If the named
// option does not exist, the dependent one stays inactive.
void device::update_activity() {
  for (size_t n = 1; n < entries_.size(); ++n) {
    entry* e = entries_[n];
    if (e->row.active_when_option.empty()) continue;
    const int other = find(reinterpret_cast<uintptr_t>(e->row.active_when_option.c_str()));
    const bool active = other > 0 && entries_[static_cast<size_t>(other)]->row.value == e->row.active_when_value;
    if (active)
      e->descriptor.cap &= ~SANE_CAP_INACTIVE;
    else
      e->descriptor.cap |= SANE_CAP_INACTIVE;
  }
}

const SANE_Option_Descriptor* device::get_descriptor(SANE_Handle, uintptr_t option) {
  device* self = current;
  if (!self) return nullptr;
  std::lock_guard<std::mutex> guard(self->lock_);
  self->log_.push_back({"get_option_descriptor", self->label(option), -1, {}});
  const int n = self->find(option);
  // The pointer stays valid until the device is destroyed, but a later set can change the
  // capability bits behind it.
  return n >= 0 ? &self->entries_[static_cast<size_t>(n)]->descriptor : nullptr;
}

SANE_Status device::control(SANE_Handle, uintptr_t option, SANE_Action action, void* value, SANE_Int* info) {
  device* self = current;
  if (!self) return SANE_STATUS_INVAL;
  std::lock_guard<std::mutex> guard(self->lock_);
  return self->control_locked(option, action, value, info);
}

SANE_Status device::control_locked(uintptr_t option, SANE_Action action, void* value, SANE_Int* info) {
  // Cleared first, so that refused and failed calls also leave a defined value.
  if (info) *info = 0;
  call logged{"control_option", label(option), static_cast<int>(action), {}};
  // Fixed-id device information.
  if (option == SANE_OPT_ID_PID && action == SANE_ACTION_GET_VALUE) {
    memcpy(value, &product_id_, sizeof product_id_);
    log_.push_back(logged);
    return SANE_STATUS_GOOD;
  }
  // The whole record is copied either way, so the caller's buffer must be of that size. Other
  // actions are logged and answered as good without effect.
  if (option == SANE_OPT_ID_CUSTOM_GAMMA) {
    if (action == SANE_ACTION_GET_VALUE) memcpy(value, &tone_, sizeof tone_);
    if (action == SANE_ACTION_SET_VALUE) {
      memcpy(&tone_, value, sizeof tone_);
      logged.value.assign(static_cast<const char*>(value), sizeof tone_);
    }
    log_.push_back(logged);
    return SANE_STATUS_GOOD;
  }
  // Must come before find, which would take a fixed id for an option number out of range.
  if (option >= 0x8800 && option < 0x10000) {
    log_.push_back(logged);
    for (const auto& answer : info_) {
      if (answer.first != option || action != SANE_ACTION_GET_VALUE) continue;
      // The first answer stored for an id wins. Its full length is copied, so the reader's buffer
      // must be at least that long.
      memcpy(value, answer.second.data(), answer.second.size());
      return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_UNSUPPORTED;
  }
  const int n = find(option);
  if (n < 0) {
    log_.push_back(logged);
    return SANE_STATUS_UNSUPPORTED;
  }
  entry* e = entries_[static_cast<size_t>(n)];
  // Only strings use the row's size; the other types are one word whatever the row says.
  const size_t size = e->row.type == SANE_TYPE_STRING ? static_cast<size_t>(e->row.size) : sizeof(SANE_Word);
  switch (static_cast<int>(action)) {
    case SANE_ACTION_GET_VALUE:
    case SANE_ACTION_GET_DEFAULT_VALUE: {
      if (e->row.type == SANE_TYPE_GROUP || e->row.type == SANE_TYPE_BUTTON) {
        log_.push_back(logged);
        return SANE_STATUS_UNSUPPORTED;
      }
      const std::string& bytes = action == SANE_ACTION_GET_VALUE ? e->row.value : e->row.default_value;
      std::string out = bytes;
      // The caller receives exactly size bytes, zero-filled, while the log keeps the unpadded
      // value. A text of the full size arrives without a terminator.
      out.resize(size, '\0');
      memcpy(value, out.data(), out.size());
      logged.value = bytes;
      log_.push_back(logged);
      return SANE_STATUS_GOOD;
    }
    case SANE_ACTION_SET_AUTO:
    case SANE_ACTION_SET_VALUE: {
      if (action == SANE_ACTION_SET_AUTO && !e->row.auto_allowed) {
        log_.push_back(logged);
        return SANE_STATUS_UNSUPPORTED;
      }
      std::string asked;
      if (action == SANE_ACTION_SET_AUTO) {
        // The value pointer is not read for an automatic set, so it may be null.
        asked = e->row.default_value;
      } else if (e->row.type == SANE_TYPE_STRING) {
        // Reads no further than the option's size, even when the text has no terminator.
        asked.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
      } else if (e->row.type != SANE_TYPE_BUTTON) {
        asked.assign(static_cast<const char*>(value), sizeof(SANE_Word));
      }
      logged.value = asked;
      log_.push_back(logged);
      set_answer answer;
      // Runs with the lock held, so a rule must not call back into the device.
      if (e->rule) answer = e->rule(asked);
      // The stored value stays as it was and info remains 0, even if the rule filled in info bits.
      if (answer.status != SANE_STATUS_GOOD) return answer.status;
      e->row.value = answer.kept.empty() ? asked : answer.kept;
      // An inexact answer hands the kept value back through the caller's buffer: if 305 is asked
      // and the rule keeps 300, the buffer then holds 300. The copy is limited to the option's
      // size.
      if (value && action == SANE_ACTION_SET_VALUE && (answer.info & SANE_INFO_INEXACT)) {
        std::string back = e->row.value;
        back.resize(e->row.type == SANE_TYPE_STRING ? back.size() + 1 : sizeof(SANE_Word), '\0');
        memcpy(value, back.data(), std::min(back.size(), size));
      }
      const bool was_reload = answer.info & SANE_INFO_RELOAD_OPTIONS;
      // Remembers the capability bits, so that a set which turns another option active or inactive
      // asks for a reload even when the rule did not.
      std::vector<SANE_Int> caps;
      for (entry* other : entries_) caps.push_back(other->descriptor.cap);
      update_activity();
      bool flipped = false;
      for (size_t k = 0; k < entries_.size(); ++k) flipped |= caps[k] != entries_[k]->descriptor.cap;
      if (info) *info = answer.info | (flipped || was_reload ? SANE_INFO_RELOAD_OPTIONS : 0);
      return SANE_STATUS_GOOD;
    }
    default:
      log_.push_back(logged);
      return SANE_STATUS_INVAL;
  }
}

// The length is passed explicitly because a word usually contains zero bytes, which would
// otherwise end the string early.
std::string word(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

option_row group(const std::string& title) {
  option_row row;
  row.title = title;
  row.type = SANE_TYPE_GROUP;
  return row;
}

option_row bool_option(const std::string& name, const std::string& title, bool value, bool default_value) {
  option_row row;
  row.name = name;
  row.title = title;
  row.type = SANE_TYPE_BOOL;
  row.value = word(value);
  row.default_value = word(default_value);
  return row;
}

option_row int_range(const std::string& name, const std::string& title, SANE_Range range, int32_t value) {
  option_row row;
  row.name = name;
  row.title = title;
  row.type = SANE_TYPE_INT;
  row.constraint = SANE_CONSTRAINT_RANGE;
  row.range = range;
  row.value = word(value);
  return row;
}

option_row fixed_range(const std::string& name, const std::string& title, double min, double max, double step,
                       double value) {
  option_row row;
  row.name = name;
  row.title = title;
  row.type = SANE_TYPE_FIXED;
  row.constraint = SANE_CONSTRAINT_RANGE;
  // SANE_FIX scales by 65536, so 8.5 is stored as 557056.
  row.range = {SANE_FIX(min), SANE_FIX(max), SANE_FIX(step)};
  row.value = word(SANE_FIX(value));
  return row;
}

option_row string_list(const std::string& name, const std::string& title, std::vector<std::string> list,
                       const std::string& value) {
  option_row row;
  row.name = name;
  row.title = title;
  row.type = SANE_TYPE_STRING;
  row.constraint = SANE_CONSTRAINT_STRING_LIST;
  row.strings = std::move(list);
  // Room for 63 bytes and a terminator; a test that needs a tighter limit changes the size on the
  // returned row.
  row.size = 64;
  row.value = value;
  return row;
}

}  // namespace fake
