// The OCR waiting dialog: its animation and its close when the OCR thread is done.
#include "dialogs/Dialog_WaitingOcr.h"

#include <QMovie>

#include "ui_Dialog_WaitingOcr.h"

Dialog_WaitingOcr::Dialog_WaitingOcr(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_WaitingOcr>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::WindowFlags(0x1B));
  setWindowTitle(tr("Processing ocr..."));
  ui->label_text->setText(tr("Ocr in progress, please wait..."));
  m_movie = new QMovie(QStringLiteral(":images/image_rsc/logo/waiting.gif"), QByteArray(), this);
  m_movie->setCacheMode(QMovie::CacheAll);
  m_movie->setScaledSize(ui->label_gif->size());
  ui->label_gif->setMovie(m_movie);
  m_movie->start();
  // Emitted on the OCR thread: the automatic connection queues it here.
  connect(this, &Dialog_WaitingOcr::ocrFinish, this, &Dialog_WaitingOcr::on_ocrFinish);
}

Dialog_WaitingOcr::~Dialog_WaitingOcr() = default;

void Dialog_WaitingOcr::on_ocrFinish() { accept(); }
