// Device and interface capabilities: indicators and the fixed boolean answers.
#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "driver_binding.h"
#include "twpp/log_sink.h"
#include "twpp/text.h"

using namespace Twpp;
using caps::reply;

namespace {
// Serves as the driver's option number as well as the capability id: languageHandler passes it to
// readDriverOption and set_value, so the number cannot be changed for one use alone.
constexpr TW_UINT16 CAP_LANGUAGE_ID = 0x102C;
}

// The flag lives in the source, in m_indicators, so this handler works without an open scanner.
CapHandler indicatorsHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x100B;
    logCapOperation(id, msg);
    if (msg == MSG_SET) {
      ds->m_indicators = cap.currentItem<Bool>();
      logText(ds->m_indicators ? "Set show indicator: true\r\n" : "Set show indicator: false\r\n");
      return success();
    }
    // For messages other than MSG_SET the form of the answer depends on the record, not on the
    // message: a record that already holds a container gets a single value, an empty one gets the
    // enumeration below.
    if (cap.container()) return reply(cap, Capability::createOneValue<Bool>(id, ds->m_indicators));
    // The items are false at 0 and true at 1, so the flag translates directly into its position,
    // and the last argument makes true the default.
    return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, ds->m_indicators ? 1 : 0, 1));
  };
}

// Leaves logging out and refuses only the two writing messages; any other message is answered with
// the constant.
CapHandler boundBoolOneValue(bool constant) {
  return [constant](Msg msg, Capability& cap) {
    if (msg == MSG_SET || msg == MSG_RESET) return caps::badOperation();
    return reply(cap, Capability::createOneValue<Bool>(cap.id(), constant));
  };
}

// Can be asked before a scanner is open, so m_scanner is checked here where many other handlers
// use it directly.
CapHandler deviceOnlineHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(0x100F, msg);
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT) return caps::badOperation();
    bool online = false;
    // An open scanner reports its own state. Without one, the question goes to the device the
    // source is bound to, by its edition's device id.
    if (ds->m_scanner)
      online = ds->m_scanner->is_online();
    else
      online = boundScannerOnline(editionDeviceId());
    return reply(cap, Capability::createOneValue<Bool>(0x100F, online));
  };
}

CapHandler customDsDataHandler() {
  return [](Msg msg, Capability& cap) {
    logCapOperation(0x1015, msg);
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT) return caps::badOperation();
    return reply(cap, Capability::createOneValue<Bool>(0x1015, true));
  };
}

// Needs an open scanner and fails with a sequence error otherwise. Codes are 32 bits wide in the
// driver and 16 bits in TWAIN, so they are narrowed on the way out and widened on the way in.
CapHandler languageHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(CAP_LANGUAGE_ID, msg);
    if (!ds->m_scanner) return seqError();
    const auto o = caps::readDriverOption<int32_t>(ds->m_scanner, CAP_LANGUAGE_ID);
    std::vector<TW_UINT16> items;
    for (int32_t v : o.items()) items.push_back(static_cast<TW_UINT16>(v));
    // indexOf returns the item count when nothing matches, which would point past the end of the
    // enumeration. Such a value falls back to position 0: with three items, a result of 3 becomes
    // 0.
    auto index = [&](int32_t v) {
      const TW_UINT32 i = caps::indexOf(items, static_cast<TW_UINT16>(v));
      return i < items.size() ? i : 0;
    };
    // Shared by MSG_SET and MSG_RESET. The driver's status is translated by scannerStatusToCC, so
    // the application learns the kind of failure instead of one fixed code.
    auto write = [&](int32_t code) {
      const int status = ds->m_scanner->set_value(CAP_LANGUAGE_ID, &code);
      return status == 0 ? success() : failure(scannerStatusToCC(status));
    };
    switch (msg) {
      case MSG_SET:
        return write(cap.currentItem<TW_UINT16>(false));
      case MSG_RESET:
        return write(o.def());
      case MSG_GET:
        return reply(cap, Capability::createEnumeration<TW_UINT16>(CAP_LANGUAGE_ID, items, index(o.current()),
                                                                   index(o.def())));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(CAP_LANGUAGE_ID, static_cast<TW_UINT16>(o.current())));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(CAP_LANGUAGE_ID, static_cast<TW_UINT16>(o.def())));
      default:
        return caps::badOperation();
    }
  };
}

// CAP_SERIALNUMBER, the firmware version and the IP address: device texts.
CapHandler deviceTextHandler(velkora_ds* ds, TW_UINT16 id, int (ISaneInvoker::*getter)(), bool readOnly) {
  return [ds, id, getter, readOnly](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    // This check comes before the driver is read, so a refused write costs no access to the
    // device.
    if (readOnly && (msg == MSG_SET || msg == MSG_RESET)) return caps::badOperation();
    const auto o = caps::readDriverOption<std::string>(ds->m_scanner, (ds->m_scanner->*getter)());
    // Longer texts are cut at a character boundary to fit TW_STR255.
    return reply(cap, Capability::createOneValue<Str255>(id, Str255(cutText(o.current(), 255).c_str())));
  };
}
