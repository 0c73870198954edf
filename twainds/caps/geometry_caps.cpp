// Resolution, paper sizes, physical size and the bound fixed-value answers.
#include <cmath>

#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/log_sink.h"

using namespace Twpp;
using caps::reply;

// The captured constant answers for good: a set is accepted when it names that same value and
// stores nothing, so a reset has nothing to undo and simply answers the constant. With enumerated
// true, MSG_GET offers a list of one item whose current and default indices are both 0; the other
// queries still answer a single value.
CapHandler boundFixedValue(TW_UINT16 constant, bool enumerated) {
  return [constant, enumerated](Msg msg, Capability& cap) {
    switch (msg) {
      case MSG_GET:
        if (enumerated) return reply(cap, Capability::createEnumeration<TW_UINT16>(cap.id(), {constant}, 0, 0));
        return reply(cap, Capability::createOneValue<TW_UINT16>(cap.id(), constant));
      case MSG_GETCURRENT:
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<TW_UINT16>(cap.id(), constant));
      case MSG_SET:
        return cap.currentItem<TW_UINT16>(false) == constant ? success() : badValue();
      default:
        return caps::badOperation();
    }
  };
}

// Unlike boundFixedValue, this refuses MSG_SET as a bad operation even when the application sends
// the constant itself, and MSG_RESET likewise.
CapHandler boundBoolEnum(bool constant) {
  return [constant](Msg msg, Capability& cap) {
    if (msg == MSG_GET) return reply(cap, Capability::createEnumeration<Bool>(cap.id(), {Bool(constant)}, 0, 0));
    if (msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT)
      return reply(cap, Capability::createOneValue<Bool>(cap.id(), constant));
    return caps::badOperation();
  };
}

CapHandler boundFix32Enum(float constant) {
  return [constant](Msg msg, Capability& cap) {
    if (msg == MSG_GET) return reply(cap, Capability::createEnumeration<Fix32>(cap.id(), {Fix32(constant)}, 0, 0));
    if (msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT)
      return reply(cap, Capability::createOneValue<Fix32>(cap.id(), Fix32(constant)));
    return caps::badOperation();
  };
}

// A full MSG_GET is answered as a single value here, not as an enumeration of one item.
CapHandler boundDuplex(TW_UINT16 constant) {
  return [constant](Msg msg, Capability& cap) {
    if (msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT)
      return reply(cap, Capability::createOneValue<TW_UINT16>(cap.id(), constant));
    return caps::badOperation();
  };
}

// The lambda keeps the raw ds pointer, so ds must outlive the handler. The scanner pointer is
// fetched from it on each call, so a handler built before a scanner is open works once there is
// one; until then it answers a sequence error.
CapHandler resolutionHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1118;
    logCapOperation(id, msg);
    if (!ds->m_scanner) return seqError();
    // Read afresh for each message, so limits and current value are the driver's present ones. The
    // slots are current, default, minimum, maximum and step, in that order, while createRange
    // wants the minimum, maximum and step first.
    const auto o = caps::NumericOption::read(ds->m_scanner, ds->m_scanner->get_option_resolution());
    if (!o.present()) return caps::unsupported();
    auto apply = [&](const Fix32& f) {
      // Whole dots per inch, truncated toward zero.
      const float dpi = std::trunc(static_cast<float>(f));
      return o.write(ds->m_scanner, dpi) == 0 ? success() : badValue();
    };
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createRange<Fix32>(id, Fix32(o.values[2]), Fix32(o.values[3]), Fix32(o.values[4]),
                                                         Fix32(o.values[0]), Fix32(o.values[1])));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(o.values[0])));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(o.values[1])));
      case MSG_SET: {
        // Outside the driver's range is refused, not clamped; a value the
        // driver moves onto its steps answers that it was adjusted.
        const float dpi = std::trunc(static_cast<float>(cap.currentItem<Fix32>()));
        // The check uses the truncated value, as the write does: with a range of 100 to 600, 600.9
        // becomes 600 and passes, while 99.9 becomes 99 and is refused. The negated form also
        // refuses when a bound is NaN.
        if (!(dpi >= o.values[2] && dpi <= o.values[3])) return badValue();
        const Result r = apply(cap.currentItem<Fix32>());
        if (r.rc != TWRC_SUCCESS) return r;
        // The option is read again because o still holds the values from before the write. If the
        // driver was asked for 310 and now holds 300, the set succeeded but answers
        // TWRC_CHECKSTATUS.
        const auto now = caps::NumericOption::read(ds->m_scanner, ds->m_scanner->get_option_resolution());
        return now.present() && now.values[0] != dpi ? Result(TWRC_CHECKSTATUS, TWCC_SUCCESS) : r;
      }
      case MSG_RESET: {
        Capability answer = Capability::createOneValue<Fix32>(id, Fix32(o.values[1]));
        // The default must be moved into cap before the next line, since apply takes its value
        // from cap's current item.
        Capability::moveAssign(cap, answer);
        return apply(cap.currentItem<Fix32>());
      }
      default:
        return caps::badOperation();
    }
  };
}

// Both axes share one driver option, so setting Y also changes X. The X handler labels its answers
// 0x1118; those are relabelled afterwards, while a container it left alone keeps its own id.
CapHandler yResolutionHandler(velkora_ds* ds) {
  CapHandler x = resolutionHandler(ds);
  return [x](Msg msg, Capability& cap) {
    Result r = x(msg, cap);
    if (cap.id() == 0x1118) cap.setId(0x1119);
    return r;
  };
}

CapHandler supportedSizesHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1122;
    logCapOperation(id, msg);
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, ds->m_scanner->get_option_ex_paper());
    if (!o.present()) return caps::unsupported();
    std::vector<TW_UINT16> items;
    for (int32_t v : o.items()) items.push_back(static_cast<TW_UINT16>(v));
    // The code is taken by value, so the driver gets the address of a local copy and cannot alter
    // the values held in o.
    auto write = [&](int32_t code) { return ds->m_scanner->set_value(o.id, &code) == 0 ? success() : badValue(); };
    switch (msg) {
      case MSG_SET:
        return write(cap.currentItem<TW_UINT16>(false));
      case MSG_RESET:
        // The default is put into cap before the write, so the application receives it even when
        // the driver refuses and the result is a bad value.
        caps::reply(cap, Capability::createOneValue<TW_UINT16>(id, static_cast<TW_UINT16>(o.def())));
        return write(o.def());
      case MSG_GET: {
        // A paper without a code still names an item: the first.
        auto index = [&](int32_t v) {
          const TW_UINT32 i = caps::indexOf(items, static_cast<TW_UINT16>(v));
          return i < items.size() ? i : 0;
        };
        return reply(cap, Capability::createEnumeration<TW_UINT16>(id, items, index(o.current()), index(o.def())));
      }
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, static_cast<TW_UINT16>(o.current())));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, static_cast<TW_UINT16>(o.def())));
      default:
        return caps::badOperation();
    }
  };
}

// Width and height come from the image the scanner reports for its present settings: 1700 pixels
// per line at 200 dpi gives 8.5 inches. Both directions divide by the same dpi.
CapHandler physicalSizeHandler(velkora_ds* ds, bool width) {
  return [ds, width](Msg msg, Capability& cap) {
    logCapOperation(cap.id(), msg);
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT) return caps::badOperation();
    SANE_Parameters p{};
    // If the scanner is absent, the query fails or the dpi is not positive, the answer stays at 10
    // inches; the dpi test also keeps the division from dividing by zero.
    int dpi = 200;
    float inches = 10.0f;
    if (ds->m_scanner && ds->m_scanner->get_image_info(&p, nullptr, &dpi) && dpi > 0)
      inches = static_cast<float>(width ? p.pixels_per_line : p.lines) / static_cast<float>(dpi);
    return reply(cap, Capability::createOneValue<Fix32>(cap.id(), Fix32(inches)));
  };
}
