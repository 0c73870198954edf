// The multiple rotation progress window: worker thread, stop, thumbnail refresh and the result box.
#include "dialogs/Dialog_MultiRotateImageFile.h"

#include <QMessageBox>

#include "dialogs/rotate_files.h"
#include "saving/image_saving.h"
#include "ui_Dialog_MultiRotateImageFile.h"

// Runs rotateFiles on a worker thread started in the constructor and shows its progress. The
// worker leaves the widgets alone: it emits updateProgress, updateImageFile and finish, which are
// queued to the GUI thread. The threads share stopRequested; m_thread is the GUI thread's own and
// is null once the worker is closed.
Dialog_MultiRotateImageFile::Dialog_MultiRotateImageFile(const QStringList& files, int rotation_, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_MultiRotateImageFile>()), fileList(files), rotation(rotation_) {
  ui->setupUi(this);
  ui->progressBar->setRange(0, fileList.size());
  ui->progressBar->setValue(0);
  // These connections must stand before the thread opens, or signals from a quick first file would
  // be lost.
  connect(this, &Dialog_MultiRotateImageFile::updateProgress, this, &Dialog_MultiRotateImageFile::on_updateProgress,
          Qt::QueuedConnection);
  connect(this, &Dialog_MultiRotateImageFile::updateImageFile, this,
          &Dialog_MultiRotateImageFile::on_updateImageFile, Qt::QueuedConnection);
  connect(this, &Dialog_MultiRotateImageFile::finish, this, &Dialog_MultiRotateImageFile::on_finish,
          Qt::QueuedConnection);
  stopRequested = false;
  if (KxBase_OpenThread(&Dialog_MultiRotateImageFile::threadFunc, this, &m_thread) != KXBASE_ERR_OK) {
    m_thread = nullptr;
    // Queued rather than called directly, so that the failure is reported from the event loop and
    // not from inside the constructor, before the caller has run exec.
    QMetaObject::invokeMethod(this, "on_finish", Qt::QueuedConnection, Q_ARG(int, KXBASE_ERR_FAIL));
  }
}

Dialog_MultiRotateImageFile::~Dialog_MultiRotateImageFile() {
  // stopWorker clears the handle, so a thread it has closed is not closed again here.
  if (m_thread) KxBase_CloseThread(m_thread);
}

void Dialog_MultiRotateImageFile::threadFunc(KxThread, void* param) {
  auto* self = static_cast<Dialog_MultiRotateImageFile*>(param);
  const int result = rotateFiles(
      self->fileList, self->rotation, self->stopRequested, [self](int i) { emit self->updateProgress(i); },
      [self](const QString& name) { emit self->updateImageFile(name); });
  emit self->finish(result);
}

void Dialog_MultiRotateImageFile::stopWorker() {
  // Set before the thread is closed, so the worker can see the request while it is being waited
  // for.
  stopRequested = true;
  if (!m_thread) return;
  KxBase_CloseThread(m_thread);
  m_thread = nullptr;
}

void Dialog_MultiRotateImageFile::closeEvent(QCloseEvent* event) {
  stopWorker();
  QDialog::closeEvent(event);
}

void Dialog_MultiRotateImageFile::on_pushButton_clicked() { stopWorker(); }

void Dialog_MultiRotateImageFile::on_updateProgress(int value) { ui->progressBar->setValue(value); }

void Dialog_MultiRotateImageFile::on_updateImageFile(const QString& fileName) { emit refreshImageFile(fileName); }

void Dialog_MultiRotateImageFile::on_finish(int result) {
  const QString text =
      result == KXBASE_ERR_OK ? tr("operation success") : tr("multirotate operation failed: ") + errorCodeText(result);
  QMessageBox box(QMessageBox::Information, tr("tip"), text, QMessageBox::Ok, this);
  // Closing first passes through closeEvent, which releases the worker's handle; the box then runs
  // its own event loop with the progress window already hidden.
  close();
  box.exec();
}
