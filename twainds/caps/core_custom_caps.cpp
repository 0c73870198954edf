// The source's own custom capabilities: hole-search range, page fold, dog-ear
// size, maximum-size crop, code lists, device flags and text, colour enhancement.
#include <cmath>

#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/log_sink.h"
#include "twpp/text.h"

using namespace Twpp;
using caps::reply;

namespace {
// Turns a driver status into a TWAIN result: 0 is success, and any other status becomes the one
// refusal code, so the driver's own reason is not passed on.
Result refusedOr(int status, TW_UINT16 refusal = TWCC_BADVALUE) { return status == 0 ? success() : failure(refusal); }
}  // namespace

// The application sees hundredths of the driver's unit as whole numbers: 2.5 in the driver is 250
// here. The values come as current, default, minimum, maximum, step, while createRange takes
// minimum, maximum, step, current, default, which is why the indexes below run 2, 3, 4, 0, 1.
CapHandler holeRangeHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x8092;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_search_hole_range();
    if (option <= 0) return caps::unsupported();
    const auto o = caps::readDriverOption<float>(ds->m_scanner, option);
    std::vector<float> scaled;
    for (float v : o.values) scaled.push_back(v * 100.0f);
    // Drops the fraction and goes through a 64-bit integer, because converting a negative float
    // straight to an unsigned type is undefined. A scaled -100 wraps to 4294967196 this way.
    auto u = [](float v) { return static_cast<TW_UINT32>(static_cast<int64_t>(v)); };
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createRange<TW_UINT32>(id, u(scaled[2]), u(scaled[3]), u(scaled[4]), u(scaled[0]),
                                                             u(scaled[1])));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT32>(id, u(scaled[0])));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT32>(id, u(scaled[1])));
      case MSG_SET: {
        const float v = static_cast<float>(cap.currentItem<TW_UINT32>());
        // Both limits are allowed values. The comparison is made in hundredths, before the
        // division, so it uses the same scale as the value the application sent.
        if (v > scaled[3] || v < scaled[2]) return badValue();
        float value = v / 100.0f;
        return refusedOr(ds->m_scanner->set_value(option, &value));
      }
      case MSG_RESET: {
        // The default was multiplied by 100 with the other values, so it has to go back to the
        // driver's unit before it is written.
        float value = scaled[1] / 100.0f;
        return refusedOr(ds->m_scanner->set_value(option, &value));
      }
      default:
        return caps::badOperation();
    }
  };
}

// Shows a boolean driver option as a TW_INT32 of 0 or 1. The default is fixed at off here and is
// not taken from the driver, so MSG_RESET writes false and MSG_GETDEFAULT answers 0.
CapHandler flagAsIntHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)(), TW_UINT16 refusal) {
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    const int option = (ds->m_scanner->*getter)();
    if (option <= 0) return caps::unsupported();
    switch (msg) {
      case MSG_SET:
      case MSG_RESET: {
        // The container is read only for MSG_SET. The && stops before currentItem on a reset,
        // which may arrive without a container, as from capabilityResetAll.
        bool on = msg == MSG_SET && cap.currentItem<TW_INT32>() != 0;
        return refusedOr(ds->m_scanner->set_value(option, &on), refusal);
      }
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_INT32>(
                              id, caps::readDriverOption<bool>(ds->m_scanner, option).current() ? 1 : 0));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_INT32>(id, 0));
      default:
        return caps::badOperation();
    }
  };
}

// Maps the driver's range, whatever it is, onto 10 to 300 for the application. Reads go through
// scale, MSG_SET applies the inverse, and MSG_RESET writes the driver's default without any
// scaling.
CapHandler dogEarHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x8107;
    logCapOperation(id, msg);
    const auto o = caps::NumericOption::read(ds->m_scanner, ds->m_scanner->get_option_dog_ear_size());
    if (!o.present()) return caps::unsupported();
    const float minimum = o.values[2];
    const float width = o.values[3] - minimum;
    // A range of one value cannot be scaled.
    if (!(width > 0)) return badValue();
    // The minimum gives 10 and the maximum 300; the added 0.5 makes trunc round to the nearest
    // number. With a driver range of 0 to 100, a value of 50 gives 145 + 10.5 = 155.5, so 155.
    auto scale = [&](float x) { return static_cast<TW_UINT32>(std::trunc((x - minimum) / width * 290.0f + 10.0f + 0.5f)); };
    float n = 0;
    switch (msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT32>(id, scale(o.values[0])));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT32>(id, scale(o.values[1])));
      case MSG_SET: {
        const TW_UINT32 g = cap.currentItem<TW_UINT32>();
        if (g < 10 || g > 300) return badValue();
        // The inverse of scale, rounded to a whole driver unit. With a range of 0 to 100, 155
        // gives 145 / 290 * 100 + 0.5 = 50.5, so 50 is written. When the driver's range is
        // narrower than 290 steps, several application values end on the same driver value.
        n = std::trunc((static_cast<float>(g) - 10.0f) / 290.0f * width + minimum + 0.5f);
        break;
      }
      case MSG_RESET:
        // Already in the driver's unit, so it must not pass through the formula above.
        n = o.values[1];
        break;
      default:
        return caps::badOperation();
    }
    return refusedOr(o.write(ds->m_scanner, n));
  };
}

CapHandler maxSizeCropHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x8106;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_ex_max_size_crop();
    if (option <= 0) return caps::unsupported();
    const auto o = caps::readDriverOption<bool>(ds->m_scanner, option);
    switch (msg) {
      case MSG_SET:
      case MSG_RESET: {
        // Only the byte 1 turns the crop on; 0, 2 or any other byte turns it off. A reset uses the
        // driver's own default, unlike flagAsIntHandler, which resets to off.
        bool on = msg == MSG_SET ? cap.currentItem<TW_UINT8>() == 1 : o.def();
        return refusedOr(ds->m_scanner->set_value(option, &on));
      }
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Bool>(id, o.current()));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Bool>(id, o.def()));
      default:
        return caps::badOperation();
    }
  };
}

// A list of codes of a derived option: 0x8113 multi-output, 0x8022 sharpen, 0x8104 sleep time.
CapHandler codeListHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)(), bool unsignedItems) {
  // The driver's list is passed on as it stands, without translating the codes. A value being set
  // is not compared with that list here: the driver decides, and its refusal becomes
  // TWCC_BADVALUE.
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, (ds->m_scanner->*getter)());
    if (!o.present()) return caps::unsupported();
    const auto codes = o.items();
    // Keeps the item type of the single-value answers the same as that of the enumeration below.
    auto one = [&](int32_t v) {
      return unsignedItems ? Capability::createOneValue<TW_UINT32>(id, static_cast<TW_UINT32>(v))
                           : Capability::createOneValue<TW_INT32>(id, v);
    };
    switch (msg) {
      case MSG_SET:
      case MSG_RESET: {
        int32_t v = msg == MSG_SET ? cap.currentItem<TW_INT32>() : o.def();
        return refusedOr(ds->m_scanner->set_value(o.id, &v));
      }
      case MSG_GET: {
        // An enumeration carries positions, not values: for codes 10, 20, 30 and a current value
        // of 20 the current index is 1. The positions also hold for the unsigned copy, which keeps
        // the order.
        const TW_UINT32 current = caps::indexOf(codes, o.current()), def = caps::indexOf(codes, o.def());
        if (unsignedItems) {
          std::vector<TW_UINT32> items(codes.begin(), codes.end());
          return reply(cap, Capability::createEnumeration<TW_UINT32>(id, items, current, def));
        }
        return reply(cap, Capability::createEnumeration<TW_INT32>(id, codes, current, def));
      }
      case MSG_GETCURRENT:
        return reply(cap, one(o.current()));
      case MSG_GETDEFAULT:
        return reply(cap, one(o.def()));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler deviceText8105Handler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x8105;
    logCapOperation(id, msg);
    const auto o = caps::readDriverOption<std::string>(ds->m_scanner, ds->m_scanner->get_option_ex_8105());
    // At most the first 32 bytes, as the device's text, never ending inside a character.
    return reply(cap, Capability::createOneValue<Str255>(id, Str255(cutText(o.current(), 32).c_str())));
  };
}

// Stores the driver's enhancement codes but speaks TWAIN filter values to the application.
// filterOfCode translates on the way out and codeOfFilter on the way in.
CapHandler colorEnhanceHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x8007;
    logCapOperation(id, msg);
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, ds->m_scanner->get_option_ex_color_enhance());
    if (!o.present()) return caps::unsupported();
    const auto codes = o.items();
    switch (msg) {
      case MSG_SET:
      case MSG_RESET: {
        // Only the application's value needs translating, as the default read from the driver is
        // already a code.
        int32_t code = msg == MSG_SET ? codeOfFilter(static_cast<TW_UINT16>(cap.currentItem<TW_INT32>())) : o.def();
        return refusedOr(ds->m_scanner->set_value(o.id, &code));
      }
      case MSG_GET: {
        std::vector<TW_UINT16> values;
        // The values are built in the order of codes, so the positions found in codes are valid
        // for values too. Sorting or skipping entries here would break that.
        for (int32_t c : codes) values.push_back(filterOfCode(c));
        return reply(cap, Capability::createEnumeration<TW_UINT16>(id, values, caps::indexOf(codes, o.current()),
                                                                   caps::indexOf(codes, o.def())));
      }
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, filterOfCode(o.current())));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, filterOfCode(o.def())));
      default:
        return caps::badOperation();
    }
  };
}
