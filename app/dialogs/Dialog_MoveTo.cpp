// The move-to dialog: the range of its position box.
#include "dialogs/Dialog_MoveTo.h"

#include "ui_Dialog_MoveTo.h"

// Shows positions counted from 1 while callers count from 0: index 4 appears as 5 in the box, and
// getMoveToIndex turns it back into 4.
Dialog_MoveTo::Dialog_MoveTo(int pageCount, int currentIndex, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_MoveTo>()) {
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui->spinBox->setMaximum(pageCount);
  ui->spinBox->setMinimum(1);
  ui->spinBox->setValue(currentIndex + 1);
}

Dialog_MoveTo::~Dialog_MoveTo() = default;

int Dialog_MoveTo::getMoveToIndex() const { return ui->spinBox->value() - 1; }
