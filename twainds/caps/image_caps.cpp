// Image-setting capabilities: colour mode and depth, orientation, rotation,
// sizes and borders, brightness, contrast, gamma, filter, JPEG quality, blank pages.
#include <cmath>

#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/log_sink.h"

using namespace Twpp;
using caps::reply;

namespace {

// Written to the auto colour option to switch it on, and compared with its current value to tell
// whether it is on.
constexpr int autoColor = 2572;
// A marker kept in the same float option as the real rotation angles; autoRotateHandler writes it
// and recognises it again on reading.
constexpr float autoDirection = 123.456f;
constexpr TW_UINT16 ICAP_BITDEPTH_ID = 0x112B;

// Codes other than 0 and 1 all count as 24 bits, automatic colour included, so several codes can
// share one depth and the mapping cannot be fully reversed.
int depthOf(int code) { return code == 0 ? 1 : code == 1 ? 8 : 24; }
// The inverse for depths 1, 8 and 24; another depth, such as 16, also gives code 2.
int codeOf(int depth) { return depth == 1 ? 0 : depth == 8 ? 1 : 2; }

// {TWAIN filter, derived option code}.
const std::pair<TW_UINT16, int> filterTable[] = {{TWFT_RED, 1}, {TWFT_GREEN, 2}, {TWFT_BLUE, 3}, {TWFT_NONE, 0}};
}  // namespace

// A code outside the table reads as no filter, so distinct driver codes may yield the same TWAIN
// value. filterHandler therefore searches by code, not by the result of this function.
TW_UINT16 filterOfCode(int code) {
  for (const auto& f : filterTable)
    if (f.second == code) return f.first;
  return TWFT_NONE;
}
// A TWAIN filter the table lacks turns into code 0, the same code as TWFT_NONE, so the caller
// cannot tell the two apart.
int codeOfFilter(TW_UINT16 value) {
  for (const auto& f : filterTable)
    if (f.first == value) return f.second;
  return 0;
}

namespace {

bool isRead(Msg msg) { return msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT; }

// The driver takes a pointer to the value, hence the local copy. A nonzero status becomes a
// failure with the condition code in refusal, which lets a capability answer a sequence error
// instead of a bad value.
Result setOne(ISaneInvoker* scanner, int id, bool value, TW_UINT16 refusal = TWCC_BADVALUE) {
  bool v = value;
  return scanner->set_value(id, &v) == 0 ? success() : failure(refusal);
}
Result setInt(ISaneInvoker* scanner, int id, int32_t value, TW_UINT16 refusal = TWCC_BADVALUE) {
  return scanner->set_value(id, &value) == 0 ? success() : failure(refusal);
}

}  // namespace

// The driver's pixel codes are passed on unchanged as TWAIN pixel types, narrowed to 16 bits. Set
// and reset share one path, so the default too has to be among the offered codes before it is
// written.
CapHandler pixelTypeHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(ICAP_PIXELTYPE, msg);
    if (!ds->m_scanner) return seqError();
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, ds->m_scanner->get_option_ex_pixel_type());
    if (!o.present()) return caps::unsupported();
    std::vector<TW_UINT16> items;
    for (int32_t v : o.items()) items.push_back(static_cast<TW_UINT16>(v));
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<TW_UINT16>(ICAP_PIXELTYPE, items,
                                                                   caps::indexOf(items, static_cast<TW_UINT16>(o.current())),
                                                                   caps::indexOf(items, static_cast<TW_UINT16>(o.def()))));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_PIXELTYPE, static_cast<TW_UINT16>(o.current())));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_PIXELTYPE, static_cast<TW_UINT16>(o.def())));
      case MSG_SET:
      case MSG_RESET: {
        const TW_UINT16 v = msg == MSG_SET ? cap.currentItem<TW_UINT16>(false) : static_cast<TW_UINT16>(o.def());
        static const char* names[] = {"BlackWhite", "Gray", "Rgb"};
        // The bound keeps the index inside the three names; larger codes are logged as
        // hexadecimal.
        if (v <= 2)
          logFormatted(1, "set CapType::IPixelType = %s\r\n", names[v]);
        else
          logFormatted(1, "set CapType::IPixelType = 0x%x\r\n", v);
        // A code the driver does not offer is refused and changes nothing:
        // the driver object would take it for automatic colour.
        const bool offered = caps::indexOf(items, v) < items.size();
        int32_t code = v;
        // For a code not offered, -1 stands in for a driver refusal and set_value is not called,
        // so both cases end in the same bad value answer.
        const int status = offered ? ds->m_scanner->set_value(o.id, &code) : -1;
        // The requested value is put into cap whether or not it was taken; the return code alone
        // tells the application the outcome.
        caps::reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_PIXELTYPE, v));
        return status == 0 ? success() : badValue();
      }
      default:
        return caps::badOperation();
    }
  };
}

// Depth has no driver option of its own here: it is a view of the pixel type option, so setting a
// depth changes the pixel type and the reverse. Setting 8 writes code 1, which is gray.
CapHandler bitDepthHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(ICAP_BITDEPTH_ID, msg);
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, ds->m_scanner->get_option_ex_pixel_type());
    if (!o.present()) return caps::unsupported();
    const auto codes = o.items();
    switch (msg) {
      case MSG_GET: {
        std::vector<TW_UINT16> depths;
        // One depth is added per code, in the same order, so positions in codes are valid in
        // depths. The indices below are looked up by code because depths may repeat: codes 2 and
        // 2572 both give 24, and a search by depth would stop at the first.
        for (int32_t c : codes) depths.push_back(static_cast<TW_UINT16>(depthOf(c)));
        return reply(cap, Capability::createEnumeration<TW_UINT16>(cap.id(), depths, caps::indexOf(codes, o.current()),
                                                                   caps::indexOf(codes, o.def())));
      }
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(cap.id(), static_cast<TW_UINT16>(depthOf(o.current()))));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(cap.id(), static_cast<TW_UINT16>(depthOf(o.def()))));
      case MSG_SET:
      case MSG_RESET: {
        // With this flag set, a set or reset reports success but neither writes to the driver nor
        // touches cap, so the pixel type chosen earlier stays.
        if (ds->m_noBitDepth) return success();
        const int requested = msg == MSG_SET ? cap.currentItem<TW_UINT16>() : depthOf(o.def());
        // A reset writes the driver's default code directly. Going through its depth would turn
        // any code above 2 into 2.
        const int32_t code = msg == MSG_SET ? codeOf(requested) : o.def();
        logFormatted(1, "set CapType::IBitDepth = %d(%d)\r\n", code, requested);
        int32_t value = code;
        const int status = ds->m_scanner->set_value(o.id, &value);
        if (msg == MSG_RESET)
          caps::reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_BITDEPTH_ID, static_cast<TW_UINT16>(depthOf(o.def()))));
        return status == 0 ? success() : badValue();
      }
      default:
        return caps::badOperation();
    }
  };
}

CapHandler autoColorHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1159;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_ex_auto_color();
    if (option <= 0) return caps::unsupported();
    if (msg == MSG_SET) {
      // Switching off writes 2, the code the pixel type names call Rgb, so the option leaves
      // automatic mode for plain colour.
      setInt(ds->m_scanner, option, cap.currentItem<Bool>() ? autoColor : 2);
      return success();
    }
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, option);
    // The option holds a colour code, not a boolean: it counts as on just when its current value
    // is 2572, and any other code reads as off.
    const bool on = o.current() == autoColor;
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, on ? 1 : 0, 0));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Bool>(id, on));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<Bool>(id, false));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler nonColorPixelTypeHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x115A;
    logCapOperation(id, msg);
    switch (msg) {
      case MSG_SET: {
        const TW_UINT16 v = cap.currentItem<TW_UINT16>(false);
        const int option = ds->m_scanner->get_option_ex_auto_color();
        // Only 0 (black and white) and 1 (gray) are accepted. A larger value, or a missing auto
        // colour option, answers a sequence error before anything is written.
        if (v > 1 || option <= 0) return seqError();
        const Result r = setInt(ds->m_scanner, option, v, TWCC_SEQERROR);
        // Remembered only after the driver accepted it, so a refused set leaves the value that
        // later queries answer unchanged.
        if (r.rc == TWRC_SUCCESS) ds->m_nonColorPixelType = v;
        return r;
      }
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<TW_UINT16>(
                              id, {TWPT_BW, TWPT_GRAY}, static_cast<TW_UINT32>(ds->m_nonColorPixelType), 1));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, static_cast<TW_UINT16>(ds->m_nonColorPixelType)));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, TWPT_GRAY));
      case MSG_RESET:
        ds->m_nonColorPixelType = TWPT_GRAY;
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, TWPT_GRAY));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler jpegQualityHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1153;
    logCapOperation(id, msg);
    switch (msg) {
      case MSG_SET: {
        const TW_UINT16 v = cap.currentItem<TW_UINT16>(false);
        // The quality lives in the data source object and not in a driver option, so the range is
        // enforced here: 1 and 100 pass, while 0 and 101 are refused and leave the stored quality
        // as it was.
        if (v < 1 || v > 100) return badValue();
        ds->m_jpegQuality = v;
        return success();
      }
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, static_cast<TW_UINT16>(ds->m_jpegQuality)));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, 80));
      default:
        return caps::badOperation();
    }
  };
}

// A boolean derived or driver option answered as a TWAIN enumeration of two
// 16-bit values: ICAP_ORIENTATION and ICAP_AUTOSIZE.
CapHandler twoValueHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)(), TW_UINT16 offValue,
                           TW_UINT16 onValue) {
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    // The getter is a member pointer called on the scanner for each message, so the option id is
    // never cached. An id of zero or less means the scanner has no such option.
    const int option = (ds->m_scanner->*getter)();
    if (option <= 0) return caps::unsupported();
    // The comparison turns the 16-bit item into the driver's boolean: onValue writes true, and any
    // other value writes false.
    if (msg == MSG_SET) return setOne(ds->m_scanner, option, cap.currentItem<TW_UINT16>(false) == onValue);
    const bool on = caps::readDriverOption<bool>(ds->m_scanner, option).current();
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<TW_UINT16>(id, {offValue, onValue}, on ? 1 : 0, 0));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, on ? onValue : offValue));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, offValue));
      default:
        return caps::badOperation();
    }
  };
}

// The lateral paper option is a boolean, so false stands for TWOR_ROT0 and true for TWOR_ROT270;
// no other orientation is listed.
CapHandler orientationHandler(velkora_ds* ds) {
  return twoValueHandler(ds, 0x1110, &ISaneInvoker::get_option_ex_paper_lateral, TWOR_ROT0, TWOR_ROT270);
}

CapHandler autoSizeHandler(velkora_ds* ds) {
  return twoValueHandler(ds, 0x1156, &ISaneInvoker::get_option_ex_auto_paper_size, TWAS_NONE, TWAS_AUTO);
}

CapHandler rotationHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1121;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_ex_direction();
    if (option <= 0) return caps::unsupported();
    if (msg == MSG_SET) {
      float angle = static_cast<float>(cap.currentItem<Fix32>());
      // The angle is not compared with the listed ones here; whether it is acceptable is decided
      // by the driver's status.
      return ds->m_scanner->set_value(option, &angle) == 0 ? success() : badValue();
    }
    const auto o = caps::readDriverOption<float>(ds->m_scanner, option);
    switch (msg) {
      case MSG_GET: {
        const auto angles = o.items();
        std::vector<Fix32> items;
        for (float a : angles) items.push_back(Fix32(a));
        // Both indices are searched among the driver's own floats, not the converted items, so
        // rounding to Fix32 cannot spoil a match. The items were added in the same order, so the
        // positions agree.
        return reply(cap, Capability::createEnumeration<Fix32>(id, items, caps::indexOf(angles, o.current()),
                                                               caps::indexOf(angles, o.def())));
      }
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(o.current())));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(o.def())));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler autoRotateHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1152;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_ex_direction();
    if (option <= 0) return caps::unsupported();
    if (msg == MSG_SET) {
      // Off writes an angle of 0, so it also clears a fixed rotation set through rotationHandler.
      float angle = cap.currentItem<Bool>() ? autoDirection : 0.0f;
      return ds->m_scanner->set_value(option, &angle) == 0 ? success() : badValue();
    }
    const float a = caps::readDriverOption<float>(ds->m_scanner, option).current();
    switch (msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
        // Near 123.456 neighbouring floats lie about 0.0000076 apart, wider than this tolerance,
        // so in effect the driver must return exactly the marker that was written.
        return reply(cap, Capability::createOneValue<Bool>(id, std::fabs(a - autoDirection) < 1e-6f));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<Bool>(id, false));
      default:
        return caps::badOperation();
    }
  };
}

// Serves any boolean driver option chosen by getter, under the capability id given. Its default is
// the driver's own, unlike twoValueHandler, whose default is fixed to offValue.
CapHandler borderDetectionHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)()) {
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    const int option = (ds->m_scanner->*getter)();
    if (option <= 0) return caps::unsupported();
    if (msg == MSG_SET) return setOne(ds->m_scanner, option, cap.currentItem<Bool>());
    const auto o = caps::readDriverOption<bool>(ds->m_scanner, option);
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, o.current() ? 1 : 0, 0));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Bool>(id, o.current()));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<Bool>(id, o.def()));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler deskewHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1151;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_is_anti_skew();
    if (option <= 0) return caps::unsupported();
    // A refused write answers a sequence error here, where the other boolean options answer a bad
    // value.
    if (msg == MSG_SET) return setOne(ds->m_scanner, option, cap.currentItem<Bool>(), TWCC_SEQERROR);
    const bool on = caps::readDriverOption<bool>(ds->m_scanner, option).current();
    switch (msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Bool>(id, on));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<Bool>(id, true));
      default:
        return caps::badOperation();
    }
  };
}

// Needs no data source: the answer is false for the three queries, and everything else, set and
// reset included, is a bad operation.
CapHandler cropUsesFrameHandler() {
  return [](Msg msg, Capability& cap) {
    logCapOperation(0x1157, msg);
    if (!isRead(msg)) return caps::badOperation();
    return reply(cap, Capability::createOneValue<Bool>(0x1157, false));
  };
}

// Maps the driver's own range linearly onto TWAIN's -1000 to 1000 and back. Set and reset only
// choose t in the switch and then share the conversion and write after it; the queries return from
// inside the switch.
CapHandler brightnessContrastHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)()) {
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    const auto o = caps::NumericOption::read(ds->m_scanner, (ds->m_scanner->*getter)());
    if (!o.present()) return caps::unsupported();
    const float minimum = o.values[2];
    const float width = o.values[3] - minimum;
    // A range of one value cannot be scaled.
    if (!(width > 0)) return badValue();
    // For a driver range of 1 to 255 the width is 254, so 1 becomes -1000, 128 becomes 0 and 255
    // becomes 1000.
    auto toTwain = [&](float x) { return (x - minimum) / width * 2000.0f - 1000.0f; };
    float t = 0;
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createRange<Fix32>(id, Fix32(-1000.0f), Fix32(1000.0f),
                                                         Fix32(o.values[4] / width * 2000.0f), Fix32(toTwain(o.values[0])),
                                                         Fix32(toTwain(o.values[1]))));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(toTwain(o.values[0]))));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(toTwain(o.values[1]))));
      case MSG_SET: {
        const Fix32 f = cap.currentItem<Fix32>();
        // A Fix32 is its whole part plus a fraction that is never negative, so -1000.5 is held as
        // -1001 and a half and the whole part alone settles the lower limit. The upper limit needs
        // the fraction too, as 1000.5 has the whole part 1000.
        if (f.whole() > 1000 || (f.whole() == 1000 && f.frac() > 0) || f.whole() < -1000) return badValue();
        t = static_cast<float>(f);
        break;
      }
      case MSG_RESET:
        t = toTwain(o.values[1]);
        break;
      default:
        return caps::badOperation();
    }
    // Undoes toTwain and adds a half before truncating, to reach the nearest whole driver value
    // when the result is not negative. With the range 1 to 255, t = 500 gives 190.5 + 1 + 0.5 =
    // 192.
    const float n = std::trunc((t + 1000.0f) / 2000.0f * width + minimum + 0.5f);
    // Starts at the requested value so that the reset answer is still defined if the write leaves
    // it alone.
    float applied = n;
    const int status = o.write(ds->m_scanner, n, &applied);
    // Has to follow the write, since the answer is built from applied, scaled back to TWAIN units,
    // rather than from the default that was asked for.
    if (msg == MSG_RESET) caps::reply(cap, Capability::createOneValue<Fix32>(id, Fix32(toTwain(applied))));
    return status == 0 ? success() : badValue();
  };
}

CapHandler gammaHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1108;
    logCapOperation(id, msg);
    const auto o = caps::readDriverOption<float>(ds->m_scanner, ds->m_scanner->get_option_gamma());
    if (!o.present()) return caps::unsupported();
    auto write = [&](float v) { return ds->m_scanner->set_value(o.id, &v) == 0 ? success() : badValue(); };
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createRange<Fix32>(id, Fix32(o.values[2]), Fix32(o.values[3]), Fix32(o.values[4]),
                                                         Fix32(o.current()), Fix32(o.def())));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(o.current())));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Fix32>(id, Fix32(o.def())));
      case MSG_SET: {
        const Fix32 f = cap.currentItem<Fix32>();
        // The limits are rounded to Fix32 just as MSG_GET reports them, so an application that
        // sends back the advertised minimum or maximum is not refused over a rounding difference.
        const Fix32 high(o.values[3]), low(o.values[2]);
        // Compares whole parts first and fractions only on a tie. This holds below zero as well,
        // because the fraction always counts upward from the whole part: -0.5 is -1 plus a half.
        auto above = [](const Fix32& a, const Fix32& b) {
          return a.whole() > b.whole() || (a.whole() == b.whole() && a.frac() > b.frac());
        };
        if (above(f, high) || above(low, f)) return badValue();
        return write(static_cast<float>(f));
      }
      case MSG_RESET:
        return write(o.def());
      default:
        return caps::badOperation();
    }
  };
}

CapHandler filterHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1106;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_ex_color_filter();
    if (option <= 0) return caps::unsupported();
    // The TWAIN filter is translated to the option's code first, so red is written as 1 and no
    // filter as 0.
    if (msg == MSG_SET) return setInt(ds->m_scanner, option, codeOfFilter(cap.currentItem<TW_UINT16>(false)));
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, option);
    const auto codes = o.items();
    std::vector<TW_UINT16> values;
    // One value per code, in the driver's order, so an index found in codes also fits values: with
    // codes 0, 1, 2, 3 and a current code of 2, index 2 names green.
    for (int32_t c : codes) values.push_back(filterOfCode(c));
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<TW_UINT16>(id, values, caps::indexOf(codes, o.current()),
                                                                   caps::indexOf(codes, o.def())));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, filterOfCode(o.current())));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, filterOfCode(o.def())));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler discardBlankHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)()) {
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    const int option = (ds->m_scanner->*getter)();
    if (option <= 0) return caps::unsupported();
    // The item is read as a signed 32-bit value because the TWBP constants are negative. Only
    // TWBP_AUTO switches the option on; any other number writes false.
    if (msg == MSG_SET) return setOne(ds->m_scanner, option, cap.currentItem<TW_INT32>(false) == TWBP_AUTO);
    const bool on = caps::readDriverOption<bool>(ds->m_scanner, option).current();
    switch (msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
        // The driver keeps just a boolean, so a query can answer one of two values, TWBP_AUTO or
        // TWBP_DISABLE, whatever number was set before.
        return reply(cap, Capability::createOneValue<TW_INT32>(id, on ? TWBP_AUTO : TWBP_DISABLE));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<TW_INT32>(id, TWBP_DISABLE));
      default:
        return caps::badOperation();
    }
  };
}
