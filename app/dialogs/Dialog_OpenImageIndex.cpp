// The open-page dialog: the range of its page box and its button texts.
#include "dialogs/Dialog_OpenImageIndex.h"

#include <QPushButton>

#include "ui_Dialog_OpenImageIndex.h"

// Asks for a page counted from 1 and returns it counted from 0, so index 0 is shown as page 1. The
// range is set before the value because the spin box clamps a value to the limits it has at that
// moment.
Dialog_OpenImageIndex::Dialog_OpenImageIndex(int pageCount, int currentIndex, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_OpenImageIndex>()) {
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
  ui->spinBox->setMinimum(1);
  ui->spinBox->setMaximum(pageCount);
  ui->spinBox->setValue(currentIndex + 1);
}

Dialog_OpenImageIndex::~Dialog_OpenImageIndex() = default;

int Dialog_OpenImageIndex::getPageIndex() const { return ui->spinBox->value() - 1; }
