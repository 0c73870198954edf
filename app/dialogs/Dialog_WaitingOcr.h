// The modal window that waits, with an animation, for the OCR queue of a scan to finish.
#pragma once

#include <QDialog>

#include <memory>

class QMovie;

namespace Ui {
class Dialog_WaitingOcr;
}

// Made hidden when a scan with OCR starts and run with exec at its end. The
// OCR thread emits ocrFinish as its last act; the signal reaches the dialog
// queued on the GUI thread and accepts it, at once when it came before exec.
class Dialog_WaitingOcr : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_WaitingOcr(QWidget* parent = nullptr);
  ~Dialog_WaitingOcr() override;

 signals:
  void ocrFinish();

 private slots:
  void on_ocrFinish();

 private:
  std::unique_ptr<Ui::Dialog_WaitingOcr> ui;
  QMovie* m_movie = nullptr;
};
