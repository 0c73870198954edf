// One emulated Fremo device opened through the library's own exports (linked
// in, so the driver object's internals are reachable), shared by the option
// access and derived-option tests; and a collector that records what the
// driver object reports.
#pragma once

#include <gtest/gtest.h>
#include <lang.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "binding_harness.h"
#include "sane_manager.h"
#include "scanner.h"

extern "C" {
int initialize(int);
int open_scanner(int device_id, ISaneInvoker** out, bool show_error);
bool is_scanner_online(int device_id);
int uninitialize(int);
}

namespace option_test {

// The device and its driver object, made once for the program.
struct opened {
  ISaneInvoker* invoker = nullptr;
  scanner* object = nullptr;
};
opened& device();

inline SANE_Handle handle() { return device().object->handle(); }
inline sane_manager& manager() { return *sane_manager::instance(); }

// The driver's options by name, through the SANE manager (not through the
// driver object under test). Texts are given and returned in the driver's
// default language.
inline uintptr_t by_name(const char* name) { return reinterpret_cast<uintptr_t>(name); }

inline const SANE_Option_Descriptor* descriptor(const char* name) {
  return manager().get_descriptor(handle(), by_name(name));
}

inline std::string driver_text(const char* name) {
  char buffer[512] = {};
  if (manager().control_option(handle(), by_name(name), SANE_ACTION_GET_VALUE, buffer, nullptr) != 0)
    return "<unreadable>";
  return to_default_language(buffer, nullptr);
}

inline int set_driver_text(const char* name, const char* text_default_language) {
  char buffer[512] = {};
  snprintf(buffer, sizeof(buffer), "%s", from_default_language(text_default_language, nullptr));
  return manager().control_option(handle(), by_name(name), SANE_ACTION_SET_VALUE, buffer, nullptr);
}

inline SANE_Word driver_word(const char* name) {
  SANE_Word word = -12345;
  manager().control_option(handle(), by_name(name), SANE_ACTION_GET_VALUE, &word, nullptr);
  return word;
}

inline int set_driver_word(const char* name, SANE_Word word) {
  return manager().control_option(handle(), by_name(name), SANE_ACTION_SET_VALUE, &word, nullptr);
}

// Every option back to its default, as a fresh device has them.
inline void restore_defaults() {
  ASSERT_EQ(manager().io_control(handle(), IO_CTRL_CODE_RESTORE_SETTINGS, nullptr, nullptr), 0);
}

// What a collector saw: the value as text, its flags and kind.
struct seen {
  std::string value;
  unsigned flags;
  unsigned kind;
  bool operator==(const seen& o) const { return value == o.value && flags == o.flags && kind == o.kind; }
};
inline std::ostream& operator<<(std::ostream& out, const seen& s) {
  return out << "{" << s.value << ", " << s.flags << ", " << s.kind << "}";
}

enum class value_kind { boolean, integer, real, text, record };

struct collector {
  value_kind kind;
  int stop_after = -1;  // answer false at this report
  std::vector<seen> reports;

  static bool collect(const void* value, unsigned flags, unsigned kind, void* param) {
    auto* self = static_cast<collector*>(param);
    char text[64] = {};
    switch (self->kind) {
      case value_kind::boolean: snprintf(text, sizeof(text), "%s", *static_cast<const bool*>(value) ? "true" : "false"); break;
      case value_kind::integer: snprintf(text, sizeof(text), "%d", *static_cast<const int32_t*>(value)); break;
      case value_kind::real: snprintf(text, sizeof(text), "%.3f", *static_cast<const float*>(value)); break;
      case value_kind::text: break;
      case value_kind::record:
        snprintf(text, sizeof(text), "format %u", static_cast<const final_image_format*>(value)->format);
        break;
    }
    self->reports.push_back(
        {self->kind == value_kind::text ? *static_cast<const std::string*>(value) : std::string(text), flags, kind});
    return self->stop_after < 0 || static_cast<int>(self->reports.size()) < self->stop_after;
  }
};

// One row of a value-report table: what get_value of id reports, read as
// kind, when the collector answers false at report stop_after.
struct report_case {
  const char* what;
  int id;
  value_kind kind;
  int stop_after;
  std::vector<seen> expected;
};

// get_value of id; *ok receives its answer.
inline std::vector<seen> read(int id, value_kind kind, bool* ok = nullptr, int stop_after = -1) {
  collector c{kind, stop_after, {}};
  const bool answer = device().invoker->get_value(id, &collector::collect, &c);
  if (ok) *ok = answer;
  return c.reports;
}

// The TWAIN log so far, as UTF-8 (the file is UTF-16LE).
std::string twain_log_text();

}  // namespace option_test
