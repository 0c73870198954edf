// Open and close, the user interface, application and driver events, custom data.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "debug_config.h"
#include "driver_binding.h"
#include "edition.h"
#include "twpp/log_sink.h"
#include "twpp/names.h"
#include "velkora_ds.h"

using namespace Twpp;

namespace {

// Takes the source from open through enable and disable to close, and turns the scanner's events
// into scan states and notices to the application. Opening registers a callback that leads back
// into handle_scanner_event; closing removes it before the close-request thread is ended and the
// scanner released. A closed settings window can leave a pending-close flag, which either the next
// processed event or a delayed thread takes, so the application is asked once. One mutex guards
// that flag, another the thread's handle.
int on_scanner_event(int event, void* param) { return static_cast<velkora_ds*>(param)->handle_scanner_event(event); }

unsigned threadId() { return static_cast<unsigned>(syscall(SYS_gettid)); }

}  // namespace

Result velkora_ds::identityOpenDs(const TW_IDENTITY&) {
  {
    std::lock_guard<std::mutex> hold(m_closeThreadLock);
    // A close sets this for good, so each open has to clear it or startCloseThread would do
    // nothing.
    m_closeThreadsEnded = false;
  }
  if (m_scanner) {
    m_scanner->release();
    m_scanner = nullptr;
  }
  const int id = editionDeviceId();
  int status = 0;
  if (!openBoundScanner(id, &m_scanner, status)) return failure(TWCC_BUMMER);
  if (!m_scanner || status != 0) {
    m_scanner = nullptr;
    return failure(scannerStatusToCC(status));
  }
  m_scanner->set_event_callback(&on_scanner_event, this);

  if (readDebugCfgInt("flow", 0) == 1) m_flow = std::make_unique<SANE_Parameters>(SANE_Parameters{});
  m_logAllTriple = readDebugCfgInt("log-all-triple", 0) == 1;
  m_notifyCloseMode = readDebugCfgInt("notify-close", 0);
  m_doubleCheckMode = readDebugCfgInt("double-check", 0);
  // Zero, also the default, means choose by host program: 2 for the named one, 1 for others. Any
  // other configured value stands.
  if (m_doubleCheckMode == 0) m_doubleCheckMode = hostProgramIs("好分数阅卷扫描端.exe") ? 2 : 1;
  logFormatted(1, "Double check mode = %d\r\n", m_doubleCheckMode);
  int noBitDepth = readDebugCfgInt("no-bitdepth", -1);
  // The default is -1 rather than 0, so that a configured 0 keeps the protocol on even for the
  // named host.
  if (noBitDepth == -1) noBitDepth = hostProgramIs("军队扫描2.0.exe") ? 1 : 0;
  m_noBitDepth = noBitDepth == 1;
  logFormatted(1, "BitDepth protocol disabled = %d\r\n", noBitDepth);

  m_compression = TWCP_NONE;
  initCaps();
  m_fileXfer.Format = TWFF_BMP;
  m_scanStatus = ScanIdle;
  return success();
}

namespace {
// Takes the thread over, because destroying a std::thread that is neither joined nor detached
// terminates the process. Null, when none was started, is ignored.
void endThread(std::unique_ptr<std::thread> thread) {
  if (!thread) return;
  if (thread->get_id() == std::this_thread::get_id())
    thread->detach();  // a close coming from the thread itself cannot wait for it
  else if (thread->joinable())
    thread->join();
}
}  // namespace

void velkora_ds::startCloseThread() {
  std::unique_ptr<std::thread> previous;
  {
    std::lock_guard<std::mutex> hold(m_closeThreadLock);
    // Checked under the lock that also covers the creation: a thread is either stored in time for
    // joinCloseThread(true) to take it, or not started at all.
    if (m_closeThreadsEnded) return;
    previous = std::move(m_closeThread);
    m_closeThread = std::make_unique<std::thread>([this] { closeRequestThread(); });
  }
  // Outside the lock, since this can wait out the previous thread's one-second sleep and its
  // notice to the application.
  endThread(std::move(previous));
}

void velkora_ds::joinCloseThread(bool forGood) {
  std::unique_ptr<std::thread> thread;
  {
    std::lock_guard<std::mutex> hold(m_closeThreadLock);
    if (forGood) m_closeThreadsEnded = true;
    thread = std::move(m_closeThread);
  }
  endThread(std::move(thread));
}

Result velkora_ds::identityCloseDs(const TW_IDENTITY&) {
  // No event may start a close-request thread once it has been joined.
  if (m_scanner) m_scanner->set_event_callback(nullptr, nullptr);
  joinCloseThread(true);
  releaseMemoryTransfer();
  if (m_scanner) {
    m_scanner->ui_hide();
    ISaneInvoker* object = m_scanner;
    m_scanner = nullptr;
    object->release();
    releaseDriverHold();
  }
  m_scanStatus = ScanClosed;
  return success();
}

Result velkora_ds::userInterfaceDisable(const TW_IDENTITY&, TW_USERINTERFACE&) {
  // Takes the lock that imageMemXferGet holds while it copies, so a strip under way is finished
  // before its page is released.
  releaseMemoryTransfer();
  if (m_scanner) {
    // The next enable's start leaves out whatever this scan still brings.
    m_stopRequested = true;
    m_scanner->stop();
    m_scanner->ui_hide();
  }
  return success();
}

Result velkora_ds::userInterfaceEnable(const TW_IDENTITY&, TW_USERINTERFACE& ui) {
  {
    std::lock_guard<std::mutex> lock(m_closeMutex);
    // A close request left from an earlier settings window must not end the session that begins
    // here.
    m_closePending = false;
  }
  m_uiOnly = false;
  if (!m_scanner) return seqError();
  // While this is set, faultCondition reports no fault, so a jam in the new scan would go
  // unnoticed.
  m_stopRequested = false;
  m_scanner->set_transfer_mechanism(m_xferMech);
  // With the settings window no scan starts here; it starts when SCANNER_EVENT_UI_SCAN arrives.
  if (ui.ShowUI) return showSettingUi(ui, false);
  m_scanner->ui_show_progress(ui.hParent, m_indicators);
  // Set before start(), so that a state set by an event during the start is not overwritten.
  m_scanStatus = ScanStarting;
  const int status = m_scanner->start();
  if (status != 0) {
    m_scanStatus = ScanIdle;
    return failure(scannerStatusToCC(status));
  }
  return success();
}

Result velkora_ds::userInterfaceEnableUiOnly(const TW_IDENTITY&, TW_USERINTERFACE& ui) {
  return showSettingUi(ui, true);
}

Result velkora_ds::showSettingUi(TW_USERINTERFACE& ui, bool uiOnly) {
  if (!m_scanner || !m_scanner->is_online()) return failure(TWCC_CHECKDEVICEONLINE);
  m_uiOnly = uiOnly;
  return m_scanner->ui_show_setting(ui.hParent, !uiOnly, m_indicators) ? success() : seqError();
}

// Reads and clears in one step under the lock, so of eventProcess and closeRequestThread only one
// gets true for a request.
bool velkora_ds::takeClosePending() {
  std::lock_guard<std::mutex> lock(m_closeMutex);
  const bool pending = m_closePending;
  m_closePending = false;
  return pending;
}

Result velkora_ds::eventProcess(const TW_IDENTITY&, TW_EVENT& event) {
  if (takeClosePending()) notifyCloseCancel();
  event.TWMessage = MSG_NULL;
  return Result(TWRC_NOTDSEVENT, TWCC_SUCCESS);
}

Result velkora_ds::deviceEventGet(const TW_IDENTITY&) { return seqError(); }

Result velkora_ds::customDataGet(const TW_IDENTITY&, TW_CUSTOMDSDATA& data) {
  if (!m_scanner) return seqError();
  size_t length = 0;
  // The call without a buffer asks for the size; this status is the one that comes with a length
  // to allocate.
  if (m_scanner->get_custom_data(nullptr, &length) == SCANNER_ERR_INSUFFICIENT_MEMORY) {
    TW_HANDLE h = allocate(static_cast<TW_UINT32>(length));
    if (!h) throw std::bad_alloc();
    data.InfoLength = static_cast<TW_UINT32>(length);
    data.hData = h;
    m_scanner->get_custom_data(static_cast<char*>(lock(h)), &length);
    unlock(h);
  }
  return success();
}

Result velkora_ds::customDataSet(const TW_IDENTITY&, TW_CUSTOMDSDATA& data) {
  if (!m_scanner) return seqError();
  if (!data.hData) return badValue();
  // The application's block need not end in a NUL: take at most InfoLength bytes.
  const char* block = static_cast<const char*>(lock(data.hData));
  const std::string text(block, strnlen(block, data.InfoLength));
  // The text is a copy by now, so the block can be unlocked before the scanner reads the settings.
  unlock(data.hData);
  const int status = m_scanner->set_custom_data(text.c_str());
  logFormatted(1, "velkora_ds::customDataSet = %d\r\n", static_cast<int>(text.size()));
  // Data that is not the settings' text is refused; nothing was applied.
  return status == 0 ? success() : badValue();
}

int velkora_ds::handle_scanner_event(int event) {
  logFormatted(0, "[%x]handle_scanner_event(0x%x)\r\n", threadId(), event);
  switch (event) {
    case SCANNER_EVENT_WORKING:
      m_scanStatus = ScanWorking;
      break;
    case SCANNER_EVENT_SCAN_FINISHED:
    case SCANNER_EVENT_UI_CANCEL_SCAN:
    case SCANNER_EVENT_UI_CLOSE_INDICATOR:
      m_scanStatus = ScanFinished;
      break;
    case SCANNER_EVENT_UI_SCAN: {
      m_stopRequested = false;
      m_scanner->ui_show_progress(nullptr, m_indicators);
      m_scanStatus = ScanStarting;
      const int status = m_scanner->start();
      if (status == 0) {
        notifyXferReady();
        break;
      }
      logFormatted(1, "[%x - %s]Fatal: start scanning from setting UI failed with error %d\r\n", threadId(),
                   stateName(state()).c_str(), status);
      m_scanStatus = ScanFinished;
      if (m_uiOnly) {
        const TW_UINT16 rc = notifyCloseCancel();
        if (rc != 0) {
          logFormatted(1, "[%x - %s]Warning: notifyCloseCancel failed with error %d after start scanning failed\r\n",
                       threadId(), stateName(state()).c_str(), rc);
          break;
        }
      }
      // Reached when the close notice succeeded or the window was opened for scanning too; a
      // failed notice leaves ScanFinished.
      m_scanStatus = ScanIdle;
      break;
    }
    case SCANNER_EVENT_UI_CLOSE_SETTING:
      m_scanner->ui_hide();
      if (m_notifyCloseMode == 1) {
        logText("close setting ui and notify close immediately.\r\n");
        notifyCloseCancel();
      } else if (m_notifyCloseMode == 2) {
        logText("close setting ui and notify close passively (wait eventProcess to do).\r\n");
        std::lock_guard<std::mutex> lock(m_closeMutex);
        m_closePending = true;
      } else {
        logText("close setting ui and notify close in auto mode.\r\n");
        {
          std::lock_guard<std::mutex> lock(m_closeMutex);
          m_closePending = true;
        }
        // m_closeMutex has to be free here: this may join the previous thread, which needs that
        // mutex in takeClosePending, and both would wait forever.
        startCloseThread();
      }
      break;
    default:
      break;
  }
  return 0;
}

void velkora_ds::closeRequestThread() {
  // Gives the application a second to send an event first. If one comes after 300 ms, eventProcess
  // takes the flag and notifies, and this thread wakes at 1000 ms, finds it cleared and only logs.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  if (takeClosePending()) {
    notifyCloseCancel();
    logText("Trigger notifyCloseCancel in custom thread!\r\n");
  } else {
    logText("Good! Trigger notifyCloseCancel in eventProcess ^_^\r\n");
  }
}
