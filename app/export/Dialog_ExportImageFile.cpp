// The export progress window: its worker thread, the stop button and the result box.
#include "export/Dialog_ExportImageFile.h"

#include <QMessageBox>

#include "ui_Dialog_ExportImageFile.h"

// Runs exportPages on a worker thread and shows its progress and result. The constructor copies
// the arguments into m_job, connects the signals and starts the thread; the worker then reads
// m_job and m_stop and reports only through updateProgress and finish. Both are queued, so their
// slots run on the GUI thread.
Dialog_ExportImageFile::Dialog_ExportImageFile(const QString& savePath, const QString& saveName,
                                               const QString& saveExt, bool saveAsMulti, int jpegQuality,
                                               int tiffCompBW, int tiffCompClr, int tiffQuality, bool ocr,
                                               const QStringList& files, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_ExportImageFile>()) {
  m_job.folder = savePath;
  m_job.name = saveName;
  m_job.suffix = saveExt;
  m_job.saveAsMulti = saveAsMulti;
  m_job.param.jpegQuality = jpegQuality;
  m_job.param.tiffCompBW = tiffCompBW;
  m_job.param.tiffCompClr = tiffCompClr;
  m_job.param.tiffQuality = tiffQuality;
  m_job.param.ocr = ocr;
  m_job.files = files;
  ui->setupUi(this);
  ui->progressBar->setRange(0, files.size());
  ui->progressBar->setValue(0);
  connect(this, &Dialog_ExportImageFile::updateProgress, this, &Dialog_ExportImageFile::on_updateProgress,
          Qt::QueuedConnection);
  connect(this, &Dialog_ExportImageFile::finish, this, &Dialog_ExportImageFile::on_finish, Qt::QueuedConnection);
  m_stop = 0;
  // Started last, because the worker uses m_job and the connections at once.
  if (KxBase_OpenThread(&Dialog_ExportImageFile::threadFunc, this, &m_thread) != KXBASE_ERR_OK) {
    m_thread = nullptr;
    // Queued so that on_finish runs from the event loop and not inside the constructor, before the
    // caller has shown the window.
    QMetaObject::invokeMethod(this, "on_finish", Qt::QueuedConnection, Q_ARG(int, KXBASE_ERR_FAIL));
  }
}

Dialog_ExportImageFile::~Dialog_ExportImageFile() { joinWorker(); }

void Dialog_ExportImageFile::joinWorker() {
  // Clearing m_thread lets the destructor call this again after the stop button has already
  // joined.
  if (!m_thread) return;
  KxBase_CloseThread(m_thread);
  m_thread = nullptr;
}

void Dialog_ExportImageFile::threadFunc(KxThread, void* param) {
  auto* self = static_cast<Dialog_ExportImageFile*>(param);
  // The index is that of the file being started, so with three files the bar gets 0, 1 and 2.
  const int code = exportPages(self->m_job, self->m_stop, [self](int index) { emit self->updateProgress(index); });
  emit self->finish(code);
}

void Dialog_ExportImageFile::on_updateProgress(int value) { ui->progressBar->setValue(value); }

void Dialog_ExportImageFile::on_pushButton_clicked() {
  // Must be set before the join, which would otherwise wait for the whole export.
  m_stop = 1;
  joinWorker();
}

void Dialog_ExportImageFile::on_finish(int code) {
  const QString text = code == KXBASE_ERR_OK ? tr("export succeed") : tr("export failed: ") + errorCodeText(code);
  close();
  QMessageBox box(QMessageBox::Information, tr("tip"), text, QMessageBox::Ok, this);
  box.exec();
}
