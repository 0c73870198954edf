// The source object's life, the driver status mapping and the triplet wrapper
// (capability exceptions, the triplet log, the answers after a finished scan).
#include "velkora_ds.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "driver_binding.h"
#include "twpp/log_sink.h"
#include "twpp/names.h"

using namespace Twpp;

// A triplet enters through call(), which hands it to the base class, logs the outcome and then,
// once m_scanStatus reads ScanFinished, may turn a failure into an answer that lets the
// application wind down. The status mapping is a free function with no state of its own. The
// destructor takes apart what the other methods built up, cutting off driver events before it
// frees anything they could touch.
velkora_ds::velkora_ds() = default;

velkora_ds::~velkora_ds() {
  if (m_scanner) m_scanner->set_event_callback(nullptr, nullptr);
  // Joined while the members and the scanner still exist; destroying a std::thread that is still
  // joinable would end the process. The argument true also bars a new one from starting.
  joinCloseThread(true);
  m_flow.reset();
  releaseMemoryTransfer();
  if (m_scanner) {
    m_scanner->release();
    m_scanner = nullptr;
  }
  m_query.clear();
  m_caps.clear();
}

// Small plain codes and SCANNER_ERR_ codes share answers: 7 and SCANNER_ERR_DEVICE_NO_PAPER both
// give TWCC_NOMEDIA. Only 0 gives TWCC_SUCCESS, so an unlisted code still reads as a failure.
TW_UINT16 scannerStatusToCC(int status) {
  switch (status) {
    case 0:
      return TWCC_SUCCESS;
    case 1:
    case SCANNER_ERR_DEVICE_NOT_SUPPORT:
      return TWCC_BADPROTOCOL;
    case 4:
    case SCANNER_ERR_INVALID_PARAMETER:
      return TWCC_BADVALUE;
    case 6:
    case SCANNER_ERR_DEVICE_PAPER_JAMMED:
      return TWCC_PAPERJAM;
    case 7:
    case SCANNER_ERR_DEVICE_NO_PAPER:
      return TWCC_NOMEDIA;
    case 9:
    case SCANNER_ERR_IO:
      return TWCC_OPERATIONERROR;
    case 10:
    case SCANNER_ERR_INSUFFICIENT_MEMORY:
      return TWCC_LOWMEMORY;
    case 11:
    case SCANNER_ERR_ACCESS_DENIED:
      return TWCC_DENIED;
    case SCANNER_ERR_OUT_OF_RANGE:
      return TWCC_BADCAP;
    case SCANNER_ERR_OPEN_FILE_FAILED:
      return TWCC_FILENOTFOUND;
    case SCANNER_ERR_WRITE_FILE_FAILED:
      return TWCC_FILEWRITEERROR;
    case SCANNER_ERR_OPENED_BY_OTHER_PROCESS:
      return TWCC_MAXCONNECTIONS;
    case SCANNER_ERR_DEVICE_NOT_FOUND:
      return TWCC_CHECKDEVICEONLINE;
    case SCANNER_ERR_DEVICE_DOUBLE_FEEDING:
      return TWCC_PAPERDOUBLEFEED;
    case SCANNER_ERR_DEVICE_DOGEAR:
      return TWCC_DAMAGEDCORNER;
    default:
      return TWCC_BUMMER;
  }
}

Result velkora_ds::call(const TW_IDENTITY& origin, TW_UINT32 dg, TW_UINT16 dat, Msg msg, void* data) {
  Result result;
  try {
    result = SourceFromThis::call(origin, dg, dat, msg, data);
  } catch (const CapabilityException&) {
    // Returns at once, so this answer is neither logged nor adjusted below.
    return badValue();
  }
  // TWRC_XFERDONE is not plain, so completed transfers are logged even without m_logAllTriple.
  const bool plain = result.rc == TWRC_SUCCESS || result.rc == TWRC_NOTDSEVENT;
  const unsigned thread = static_cast<unsigned>(syscall(SYS_gettid));
  if (m_logAllTriple || !plain) {
    if (dat == DAT_CAPABILITY && data)
      logFormatted(7, "[%x - %s]DSEntry(%s, %s.%x, %s) = {%s, %s}\r\n", thread, stateName(state()).c_str(),
                   dgName(dg).c_str(), "Capability", static_cast<TW_CAPABILITY*>(data)->Cap, msgName(msg).c_str(),
                   rcName(result.rc).c_str(), ccName(result.condition()).c_str());
    else
      logFormatted(7, "[%x - %s]DSEntry(%s, %s, %s) = {%s, %s}\r\n", thread, stateName(state()).c_str(),
                   dgName(dg).c_str(), datName(dat).c_str(), msgName(msg).c_str(), rcName(result.rc).c_str(),
                   ccName(result.condition()).c_str());
  }
  // Read after the dispatch, so a call that itself ends the scan is covered too.
  if (plain || m_scanStatus.load() != ScanFinished) return result;
  bool adjusted = true;
  if (dat == DAT_PENDINGXFERS && msg == MSG_RESET) {
    result = success();
  } else if (result.condition() == TWCC_SEQERROR && dat == DAT_IMAGEINFO && msg == MSG_GET) {
    result = Result(TWRC_SUCCESS, TWCC_BUMMER);
  } else if (result.condition() == TWCC_SEQERROR && dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER && data) {
    // A count of 0 tells the application that no image is left, which ends its transfer loop.
    static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
    result = success();
  } else if (result.condition() == TWCC_BUMMER && result.rc == TWRC_XFERDONE) {
    result = Result(TWRC_SUCCESS, TWCC_BUMMER);
  } else {
    adjusted = false;
  }
  // The triplet line above shows the result before the change, so the log needs this second one.
  if (adjusted)
    logFormatted(7, "  modify result to {%s, %s}.\r\n", rcName(result.rc).c_str(), ccName(result.condition()).c_str());
  return result;
}
