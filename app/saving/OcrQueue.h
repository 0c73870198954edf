// The OCR queue of an acquire-into scan: a worker thread that turns each finished file into its recognised document.
#pragma once

#include <QString>

#include "KxBase.h"

class Dialog_WaitingOcr;
class QWidget;

// The GUI thread starts the queue when the transfers of a pass with an OCR
// scheme begin, posts each finished file and stops the queue at the pass's
// end; stop waits behind the modal waiting dialog until the worker has done
// every file posted before it. Files are done one at a time in the order
// posted (ocrFileToDocument). The worker touches nothing but the files and
// the dialog's ocrFinish signal.
class OcrQueue {
 public:
  OcrQueue() = default;
  // A queue still running is told to quit and joined (without the dialog).
  ~OcrQueue();
  OcrQueue(const OcrQueue&) = delete;
  OcrQueue& operator=(const OcrQueue&) = delete;

  // Makes the hidden waiting dialog (a child of parent), the message pump and
  // the worker thread. A queue already running is left as it is.
  void start(QWidget* parent);
  // Hands the file to the worker; without a running queue, or once stop has
  // told it to quit, the post is refused and its copy freed at once.
  void post(const QString& fileName);
  // Tells the worker to quit after the files already posted, runs the
  // waiting dialog until it has, joins it and frees the queue. Nothing
  // without a running queue.
  void stop();
  bool running() const { return m_ocrPump != nullptr; }

 private:
  static void ocrThreadFunc(KxThread thread, void* param);
  // Message 1: a heap QString with the file name, freed here.
  static void ocrMsgPumpFunc(KxMsgPump pump, const KxMsg* msg, void* param);
  void release();

  KxMsgPump m_ocrPump = nullptr;
  KxThread m_ocrThread = nullptr;
  Dialog_WaitingOcr* m_waitingOcr = nullptr;
};
