// Device and interface capabilities: indicators and the fixed boolean answers.
#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/log_sink.h"

using namespace Twpp;
using caps::reply;

CapHandler indicatorsHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x100B;
    logCapOperation(id, msg);
    if (msg == MSG_SET) {
      ds->m_indicators = cap.currentItem<Bool>();
      logText(ds->m_indicators ? "Set show indicator: true\r\n" : "Set show indicator: false\r\n");
      return success();
    }
    if (cap.container()) return reply(cap, Capability::createOneValue<Bool>(id, ds->m_indicators));
    return reply(cap, Capability::createEnumeration<Bool>(id, {Bool(false), Bool(true)}, ds->m_indicators ? 1 : 0, 1));
  };
}

CapHandler boundBoolOneValue(bool constant) {
  return [constant](Msg msg, Capability& cap) {
    if (msg == MSG_SET || msg == MSG_RESET) return caps::badOperation();
    return reply(cap, Capability::createOneValue<Bool>(cap.id(), constant));
  };
}
