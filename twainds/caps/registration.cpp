// Registration of the capabilities at every open, by the conditions of the opened device.
#include "caps/cap_handlers.h"
#include "velkora_ds.h"

using namespace Twpp;

namespace {
constexpr TW_INT32 readOnly = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;
constexpr TW_INT32 all = readOnly | TWQC_SET | TWQC_RESET;
}  // namespace

void velkora_ds::initCaps() {
  m_query.clear();
  m_caps.clear();
  addCap(0x115E, readOnly, supportedExtImageInfoHandler());
  addCap(CAP_SUPPORTEDCAPS, readOnly, supportedCapsHandler(this));
  addCap(CAP_XFERCOUNT, all, xferCountHandler(this));
  m_indicators = m_scanner->ui_supported();
  if (m_indicators) {
    addCap(0x100E, readOnly, boundBoolOneValue(true));
    addCap(0x100B, all, indicatorsHandler(this));
  }
  addCap(ICAP_COMPRESSION, all, compressionHandler(this));
  addCap(ICAP_XFERMECH, all, xferMechHandler(this));
  addCap(0x110C, all, imageFileFormatHandler(this));
}
