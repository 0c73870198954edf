// The feedback dialog: the required fields, the report sent off the GUI thread, and the answer.
#include "admin/Dialog_Feedback.h"

#include <QCloseEvent>
#include <QMessageBox>

#include <string>

#include "edition.h"
#include "ui_Dialog_Feedback.h"
#include "update/VersionDll.h"

// Collects a comment and a contact, posts them from a worker thread and shows the outcome before
// closing. Submitting sets m_sending and starts m_sender; the worker touches no widget and queues
// submitted back to the GUI thread, which joins it, clears the flag and closes. The VersionDll is
// not owned here and must outlive the dialog, since the worker calls through it.
Dialog_Feedback::Dialog_Feedback(VersionDll* versionDll, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::Dialog_Feedback>()),
      m_versionDll(versionDll) {
  ui->setupUi(this);
  setWindowTitle(tr("feedback"));
  ui->textEdit->setPlaceholderText(
      tr("Please leave your valuable comments and suggestions (required field)."));
  ui->lineEdit->setPlaceholderText(
      tr("Please leave your phone number, QQ or email address (required field)."));
}

Dialog_Feedback::~Dialog_Feedback() {
  // Destroying a std::thread that is still joinable ends the program through std::terminate.
  if (m_sender.joinable()) m_sender.join();
}

void Dialog_Feedback::on_pbtn_submit_clicked() {
  if (m_sending) return;
  if (ui->textEdit->document()->isEmpty()) {
    QMessageBox::critical(this, tr("error"), tr("Comments and suggestions cannot be empty."), QMessageBox::Ok);
    return;
  }
  if (ui->lineEdit->text().isEmpty()) {
    QMessageBox::critical(this, tr("error"), tr("The contact information column cannot be empty."),
                          QMessageBox::Ok);
    return;
  }
  m_sending = true;
  ui->pbtn_submit->setEnabled(false);
  ui->pbtn_cancel->setEnabled(false);
  // The texts are copied on the GUI thread and captured by value, so the c_str pointers stay valid
  // for the whole call.
  const std::string content = ui->textEdit->toPlainText().toStdString();
  const std::string contact = ui->lineEdit->text().toStdString();
  m_sender = std::thread([this, content, contact] {
    const int result = m_versionDll->PostUserFeedback("Scanner", kx::edition::brand_word, "feedback",
                                                      content.c_str(), contact.c_str());
    // With the dialog as context the queued call runs on the GUI thread, and is dropped if the
    // dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this, result] { submitted(result); }, Qt::QueuedConnection);
  });
}

void Dialog_Feedback::submitted(int result) {
  // The worker has only to return after queuing this call, so the wait is short.
  m_sender.join();
  // Must be cleared before close() below, or closeEvent would refuse it.
  m_sending = false;
  if (result == 0)
    QMessageBox::information(this, tr("tip"), tr("submit succeed."), QMessageBox::Ok);
  else
    QMessageBox::critical(this, tr("error"), tr("submit failed."), QMessageBox::Ok);
  close();
}

void Dialog_Feedback::on_pbtn_cancel_clicked() { close(); }

// While the report is on its way the dialog stays, so its answer has a place to show.
void Dialog_Feedback::closeEvent(QCloseEvent* event) {
  if (m_sending) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void Dialog_Feedback::reject() {
  // Escape calls reject directly, so it needs the same test as closeEvent.
  if (!m_sending) QDialog::reject();
}
