// The save question's texts and the three answers.
#include "dialogs/Dialog_SaveMessageBox.h"

#include "ui_Dialog_SaveMessageBox.h"

// Asks whether to save and keeps the answer in m_choice. Yes and YesToAll both accept, so the
// result of exec cannot tell them apart and the caller reads choice(). m_choice starts as No,
// which covers closing the window without pressing a button.
Dialog_SaveMessageBox::Dialog_SaveMessageBox(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_SaveMessageBox>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui->label->setText(tr("modified, save it?"));
  ui->pbtn_yesToAll->setText(tr("save, do not remind again"));
}

Dialog_SaveMessageBox::~Dialog_SaveMessageBox() = default;

void Dialog_SaveMessageBox::on_pbtn_yes_clicked() {
  m_choice = Yes;
  accept();
}

void Dialog_SaveMessageBox::on_pbtn_yesToAll_clicked() {
  m_choice = YesToAll;
  accept();
}

void Dialog_SaveMessageBox::on_pbtn_No_clicked() {
  m_choice = No;
  reject();
}
