// The OCR queue: its message pump, worker thread, posts and the stop behind the waiting dialog.
#include "saving/OcrQueue.h"

#include <memory>

#include "config/app_config.h"
#include "dialogs/Dialog_WaitingOcr.h"
#include "saving/ocr_document.h"

namespace {

constexpr uint32_t kFileMessage = 1;

}  // namespace

OcrQueue::~OcrQueue() {
  if (!m_ocrPump) return;
  KxBase_ExitMsgPump(m_ocrPump);
  release();
}

void OcrQueue::start(QWidget* parent) {
  if (m_ocrPump) return;
  // Created before the thread, which emits ocrFinish on this dialog when its pump ends.
  m_waitingOcr = new Dialog_WaitingOcr(parent);
  if (KxBase_CreateMsgPump(&m_ocrPump) != KXBASE_ERR_OK) {
    m_ocrPump = nullptr;
  } else if (KxBase_OpenThread(&OcrQueue::ocrThreadFunc, this, &m_ocrThread) != KXBASE_ERR_OK) {
    KxBase_DestroyMsgPump(m_ocrPump);
    m_ocrPump = nullptr;
    m_ocrThread = nullptr;
  }
  if (!m_ocrPump) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "OcrQueue::start: no queue; scanned files stay as they are");
    delete m_waitingOcr;
    m_waitingOcr = nullptr;
  }
}

void OcrQueue::post(const QString& fileName) {
  // The copy belongs to this function until the post succeeds; then the worker's handler owns and
  // deletes it. Without a pump, or if posting fails, it is freed here and the file is not queued.
  auto copy = std::make_unique<QString>(fileName);
  const KxMsg msg{kFileMessage, copy.get()};
  if (m_ocrPump && KxBase_PostPumpMessage(m_ocrPump, &msg) == KXBASE_ERR_OK) copy.release();
}

void OcrQueue::stop() {
  if (!m_ocrPump) return;
  KxBase_ExitMsgPump(m_ocrPump);
  // Keeps the user interface running while the worker leaves its pump; ocrThreadFunc then emits
  // ocrFinish.
  m_waitingOcr->exec();
  release();
}

// The order matters: the thread uses both the pump and the dialog, so it is closed before either
// is destroyed. Clearing m_ocrPump makes a later stop or the destructor do nothing.
void OcrQueue::release() {
  KxBase_CloseThread(m_ocrThread);
  m_ocrThread = nullptr;
  KxBase_DestroyMsgPump(m_ocrPump);
  m_ocrPump = nullptr;
  delete m_waitingOcr;
  m_waitingOcr = nullptr;
}

void OcrQueue::ocrThreadFunc(KxThread /*thread*/, void* param) {
  auto* queue = static_cast<OcrQueue*>(param);
  KxBase_RunMsgPump(queue->m_ocrPump, &OcrQueue::ocrMsgPumpFunc, queue);
  emit queue->m_waitingOcr->ocrFinish();
}

void OcrQueue::ocrMsgPumpFunc(KxMsgPump /*pump*/, const KxMsg* msg, void* /*param*/) {
  if (msg->id != kFileMessage) return;
  // Takes over the string released by post, so it is freed on every way out.
  const std::unique_ptr<QString> fileName(static_cast<QString*>(msg->data));
  ocrFileToDocument(toLocalStdString(*fileName));
}
