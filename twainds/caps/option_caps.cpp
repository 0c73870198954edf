// The custom capabilities of the driver's options: one handler template over
// the option's value type and the answer's shape, chosen at registration.
#include <cmath>

#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/log_sink.h"
#include "twpp/text.h"

using namespace Twpp;
using caps::reply;

namespace {

enum class Shape { list, range, plain, boolean };

// The TWAIN item of an option value, and back.
Fix32 toItem(float v) { return Fix32(v); }
TW_INT32 toItem(int32_t v) { return v; }
Bool toItem(bool v) { return Bool(v); }
Str255 toItem(const std::string& v) {
  Str255 s;
  utf8ToStr255(s, v);
  return s;
}
float fromItem(const Fix32& f) { return static_cast<float>(f); }
int32_t fromItem(TW_INT32 v) { return v; }
bool fromItem(const Bool& b) { return b; }
std::string fromItem(const Str255& s) { return s.str(); }

template <typename V> bool same(const V& a, const V& b) { return a == b; }  // a NaN equals nothing

template <typename V, typename Item>
CapHandler optionHandler(velkora_ds* ds, TW_UINT16 id, Shape shape) {
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    ISaneInvoker* scanner = ds->m_scanner;
    std::vector<V> values;
    OptionValues<V> record;
    record.values = &values;
    scanner->get_value(id, &collectOptionValue<V>, &record);
    record.finish();
    const V current = values[0], def = values[1];
    switch (msg) {
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Item>(id, toItem(current)));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Item>(id, toItem(def)));
      case MSG_SET: {
        constexpr bool rangeReadable = !std::is_same_v<Item, Str255> && !std::is_same_v<Item, Bool>;
        V value = fromItem(cap.currentItem<Item>(rangeReadable));
        if constexpr (std::is_same_v<V, std::string>) {
          // The text must fit the option's value, its NUL included.
          int size = 0;
          if (scanner->get_option_info(id, nullptr, nullptr, &size) && size > 0 &&
              value.size() >= static_cast<size_t>(size))
            return badValue();
        }
        return scanner->set_value(id, &value) == 0 ? success() : badValue();
      }
      case MSG_RESET: {
        V value = def;
        const int status = scanner->set_value(id, &value);
        // What the driver holds after the reset, booleans included.
        caps::reply(cap, Capability::createOneValue<Item>(id, toItem(value)));
        return status == 0 ? success() : badValue();
      }
      default:
        break;
    }
    switch (shape) {
      case Shape::list: {
        const std::vector<V> options(values.begin() + 2, values.end());
        auto index = [&](const V& v) {
          TW_UINT32 i = 0;
          while (i < options.size() && !same(options[i], v)) ++i;
          return i;
        };
        std::vector<Item> items;
        for (const V& v : options) items.push_back(toItem(v));
        return reply(cap, Capability::createEnumeration<Item>(id, items, index(current), index(def)));
      }
      case Shape::range:
        // A ranged option may answer a single value (the scan count in
        // continuous mode is -1 alone): that value is the container then.
        if constexpr (std::is_same_v<Item, TW_INT32> || std::is_same_v<Item, Fix32>)
          if (record.kind == 2)
            return reply(cap, Capability::createRange<Item>(id, toItem(values[2]), toItem(values[3]),
                                                            toItem(values[4]), toItem(current), toItem(def)));
        break;
      case Shape::boolean:
        if constexpr (std::is_same_v<V, bool>)
          return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, current ? 1 : 0,
                                                                def ? 1 : 0));
        break;
      case Shape::plain:
        break;
    }
    return reply(cap, Capability::createOneValue<Item>(id, toItem(current)));
  };
}

}  // namespace

// The variant of an option by its exact type and constraint codes; empty when none.
CapHandler optionCapHandler(velkora_ds* ds, TW_UINT16 id, int type, int constraint) {
  if (constraint == 1) {
    if (type == 2) return optionHandler<int32_t, TW_INT32>(ds, id, Shape::list);
    if (type == 3) return optionHandler<float, Fix32>(ds, id, Shape::list);
    return optionHandler<std::string, Str255>(ds, id, Shape::list);
  }
  if (constraint == 2) {
    if (type == 2) return optionHandler<int32_t, TW_INT32>(ds, id, Shape::range);
    if (type == 3) return optionHandler<float, Fix32>(ds, id, Shape::range);
    return {};
  }
  switch (type) {
    case 1:
      return optionHandler<bool, Bool>(ds, id, Shape::boolean);
    case 2:
      return optionHandler<int32_t, TW_INT32>(ds, id, Shape::plain);
    case 3:
      return optionHandler<float, Fix32>(ds, id, Shape::plain);
    default:
      return optionHandler<std::string, Str255>(ds, id, Shape::plain);
  }
}
