// The scheme-name input: OK refuses a text made only of white space.
#include "dialog_input.h"

#include <QMessageBox>
#include <QRegularExpression>

// Asks for one line of text and closes with OK only if more than white space was typed. The test
// strips a copy, so get_text still returns the spaces.
Dialog_Input::Dialog_Input(QWidget* parent) : QDialog(parent) {
  ui_.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

void Dialog_Input::set_text(const QString& text) {
  ui_.lineEdit->setText(text);
  ui_.lineEdit->selectAll();
}

QString Dialog_Input::get_text() const {
  // The length is bounded by the array's size, so text without a NUL comes back whole.
  const QByteArray bytes = ui_.lineEdit->text().toUtf8();
  return QString::fromUtf8(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
}

void Dialog_Input::on_pushButton_clicked() {
  QString text = ui_.lineEdit->text();
  text.remove(QRegularExpression("\\s"));
  if (text.isEmpty()) {
    QMessageBox::information(this, tr("tips"), tr("The content can not be empty"), QMessageBox::Ok);
    // The dialog stays open for another try.
    return;
  }
  accept();
}

void Dialog_Input::on_pushButton_2_clicked() { reject(); }

void Dialog_Input::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_.retranslateUi(this);
  QDialog::changeEvent(event);
}
