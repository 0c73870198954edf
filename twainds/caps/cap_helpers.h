// Small helpers shared by the capability handlers.
#pragma once

#include <algorithm>
#include <vector>

#include "caps/option_values.h"
#include "twpp/capability.h"
#include "twpp/result.h"

namespace caps {

// Moves answer into the application's record: success.
inline Twpp::Result reply(Twpp::Capability& cap, Twpp::Capability answer) {
  Twpp::Capability::moveAssign(cap, answer);
  return Twpp::success();
}

inline Twpp::Result badOperation() { return Twpp::failure(Twpp::TWCC_CAPBADOPERATION); }
inline Twpp::Result unsupported() { return Twpp::failure(Twpp::TWCC_CAPUNSUPPORTED); }

// Position of value among items, items' count when absent.
template <typename T> Twpp::TW_UINT32 indexOf(const std::vector<T>& items, const T& value) {
  return static_cast<Twpp::TW_UINT32>(std::find(items.begin(), items.end(), value) - items.begin());
}

// A driver option's finished values: [current, default, items...] or
// [current, default, minimum, maximum, step]; absent when the driver has no such option.
template <typename T> struct Option {
  int id = -1;
  std::vector<T> values;
  bool present() const { return id > 0; }
  T current() const { return values[0]; }
  T def() const { return values[1]; }
  std::vector<T> items() const { return std::vector<T>(values.begin() + 2, values.end()); }
};

template <typename T> Option<T> readDriverOption(ISaneInvoker* scanner, int id) {
  Option<T> o;
  o.id = scanner ? id : -1;
  o.values = readOption<T>(scanner, o.id);
  return o;
}

// An integer or fixed-point driver option read and written as floats, as
// its description says it is.
struct NumericOption {
  int id = -1;
  bool fixed = false;
  std::vector<float> values;  // as Option: [current, default, ...]
  bool present() const { return id > 0; }

  static NumericOption read(ISaneInvoker* scanner, int id) {
    NumericOption o;
    o.id = scanner ? id : -1;
    int type = 0;
    if (o.present() && scanner->get_option_info(id, &type, nullptr, nullptr)) o.fixed = type == 3;
    if (o.fixed) {
      o.values = readOption<float>(scanner, o.id);
    } else {
      for (int32_t v : readOption<int32_t>(scanner, o.id)) o.values.push_back(static_cast<float>(v));
    }
    return o;
  }
  // The driver's status; *applied receives the value it applied.
  int write(ISaneInvoker* scanner, float value, float* applied = nullptr) const {
    int status;
    if (fixed) {
      float v = value;
      status = scanner->set_value(id, &v);
      if (applied) *applied = v;
    } else {
      int32_t v = static_cast<int32_t>(value);
      status = scanner->set_value(id, &v);
      if (applied) *applied = static_cast<float>(v);
    }
    return status;
  }
};

}  // namespace caps
