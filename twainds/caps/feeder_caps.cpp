// Feeder capabilities: feeder enabled and loaded, automatic feed and scan,
// duplex with the scan count, double-feed detection.
#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/log_sink.h"

using namespace Twpp;
using caps::reply;

namespace {

// A flag kept by the source: CAP_FEEDERENABLED and CAP_AUTOFEED.
CapHandler memberFlag(TW_UINT16 id, bool* flag, bool enumerated) {
  // The handler holds a raw pointer to a member of the source, so the source must outlive it. No
  // driver call is made: setting the flag only changes what other code of the source will read.
  // The default is true for each user of this maker.
  return [=](Msg msg, Capability& cap) {
    logCapOperation(id, msg);
    switch (msg) {
      case MSG_SET:
        *flag = cap.currentItem<Bool>();
        return success();
      case MSG_GET:
        // enumerated changes the answer to MSG_GET only. The list is false, true, so the flag
        // gives the current position and 1 marks true as the default.
        if (enumerated) return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, *flag ? 1 : 0, 1));
        return reply(cap, Capability::createOneValue<Bool>(id, *flag));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Bool>(id, *flag));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Bool>(id, true));
      case MSG_RESET:
        *flag = true;
        return reply(cap, Capability::createOneValue<Bool>(id, true));
      default:
        return caps::badOperation();
    }
  };
}

}  // namespace

CapHandler feederEnabledHandler(velkora_ds* ds) { return memberFlag(0x1002, &ds->m_feederEnabled, false); }
CapHandler autoFeedHandler(velkora_ds* ds) { return memberFlag(0x1007, &ds->m_autoFeed, true); }

// The driver's option is looked up first, so a scanner without it makes the capability unsupported
// for any message. The default is off and fixed here, without asking the driver for its own.
CapHandler autoScanHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1010;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_is_wait_scan();
    if (option <= 0) return caps::unsupported();
    switch (msg) {
      case MSG_SET:
      case MSG_RESET: {
        // On MSG_RESET the left side is false, so the container is not touched and false is
        // written.
        bool b = msg == MSG_SET && cap.currentItem<Bool>();
        return ds->m_scanner->set_value(option, &b) == 0 ? success() : badValue();
      }
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<Bool>(id, caps::readDriverOption<bool>(ds->m_scanner, option).current()));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<Bool>(id, false));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler feederLoadedHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1003;
    logCapOperation(id, msg);
    // The paper state is read from the scanner at each call and not cached, so an application can
    // poll this while the user loads sheets.
    const bool loaded = ds->m_scanner->is_paper_on();
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT) return caps::badOperation();
    return reply(cap, Capability::createOneValue<Bool>(id, loaded));
  };
}

// Duplex and the transfer count depend on each other: m_xferCount is in pages, the driver's scan
// count in sheets. Whenever duplex is read or set, the sheet count is worked out again from
// m_xferCount and sent, so that the two stay in step.
CapHandler duplexEnabledHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x1013;
    logCapOperation(id, msg);
    ISaneInvoker* scanner = ds->m_scanner;
    const int option = scanner->get_option_ex_duplex();
    if (option <= 0) return caps::unsupported();
    // The driver counts sheets: the page count, halved when both sides come, rounded up.
    auto sheets = [ds](bool duplex) {
      // For 5 pages this gives (5 + 1) / 2 = 3 sheets in duplex and 5 in simplex. Without the + 1
      // the fifth page would be lost.
      const int n = ds->m_xferCount;
      return duplex ? (n + 1) / 2 : n;
    };
    const int countOption = scanner->get_option_scan_count();
    if (msg == MSG_SET) {
      bool d = cap.currentItem<Bool>();
      int status = scanner->set_value(option, &d);
      logFormatted(0, "Set1 Duplex is: %s\r\n", d ? "true" : "false");
      // Below 2 there is nothing to convert: one page needs one sheet in either mode, and TWAIN's
      // -1 for no limit must not go through the formula, which would make it 0 in duplex.
      if (ds->m_xferCount >= 2) {
        int32_t count = sheets(d);
        status = scanner->set_value(countOption, &count);
      }
      return status == 0 ? success() : badValue();
    }
    const bool on = caps::readDriverOption<bool>(scanner, option).current();
    logFormatted(1, "Get Duplex is: %s\r\n", on ? "true" : "false");
    // Reading also refreshes the driver's count, with the duplex state just read. The status is
    // ignored because the application asked only for the flag.
    if (ds->m_xferCount >= 2) {
      int32_t count = sheets(on);
      scanner->set_value(countOption, &count);
    }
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

// The same driver flag is offered in one of two forms, chosen by m_doubleCheckMode: as a boolean,
// or as TWAIN's detection methods.
CapHandler doubleFeedHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x103F;
    logCapOperation(id, msg);
    const int option = ds->m_scanner->get_option_is_ultrosonic();
    if (option <= 0) return caps::unsupported();
    const bool booleanForm = ds->m_doubleCheckMode == 2;
    if (msg == MSG_SET) {
      const TW_UINT16 v = cap.currentItem<TW_UINT16>(false);
      // The two forms read the same number in opposite ways. TWDF_ULTRASONIC is 0 in TWAIN, so 0
      // switches detection on in the standard form but off in the boolean one. In the standard
      // form any other method switches the ultrasonic detection off.
      bool on = booleanForm ? v != 0 : v == TWDF_ULTRASONIC;
      if (booleanForm)
        logFormatted(1, "DoubleFeedDetection parameter is boolean for Ultrasonic. set to %s\r\n", on ? "TRUE" : "FALSE");
      return ds->m_scanner->set_value(option, &on) == 0 ? success() : seqError();
    }
    const auto o = caps::readDriverOption<bool>(ds->m_scanner, option);
    // Returns before the switch below, so in this form a request other than MSG_SET is answered
    // with the enumeration, with current and default taken from the driver.
    if (booleanForm)
      return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, o.current() ? 1 : 0,
                                                            o.def() ? 1 : 0));
    // The driver has only on and off, so off is reported as TWDF_BYLENGTH, the counterpart of the
    // test in MSG_SET: writing that value back leaves detection off.
    auto form = [](bool on) { return on ? TWDF_ULTRASONIC : TWDF_BYLENGTH; };
    switch (msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, form(o.current())));
      case MSG_GETDEFAULT:
      case MSG_RESET:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, form(o.def())));
      default:
        return caps::badOperation();
    }
  };
}
