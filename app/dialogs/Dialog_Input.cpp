// The name dialog: its title and the refusal of an empty name.
#include "dialogs/Dialog_Input.h"

#include <QMessageBox>

#include "ui_Dialog_Input.h"

Dialog_Input::Dialog_Input(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_Input>()) {
  // Also connects the on_<object>_<signal> slots by name, so renaming a button or its slot breaks
  // the link without a compile error.
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("configuration scheme name change"));
}

// Defined here because unique_ptr needs the complete Ui::Dialog_Input to delete it.
Dialog_Input::~Dialog_Input() = default;

void Dialog_Input::setText(const QString& text) {
  ui->lineEdit->setText(text);
  ui->lineEdit->selectAll();
}

// Gives the line's text after a cancel too, so check exec's result first.
QString Dialog_Input::getText() const { return ui->lineEdit->text(); }

void Dialog_Input::on_pushButton_clicked() {
  if (ui->lineEdit->text().isEmpty()) {
    QMessageBox::information(this, tr("tips"), tr("The content can not be empty"));
    // Without accept the dialog stays open for another try.
    return;
  }
  accept();
}

void Dialog_Input::on_pushButton_2_clicked() { reject(); }
