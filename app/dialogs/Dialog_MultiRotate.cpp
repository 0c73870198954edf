// The multiple rotation choice: its two button groups and the ids they give.
#include "dialogs/Dialog_MultiRotate.h"

#include <QButtonGroup>
#include <QPushButton>

#include "ui_Dialog_MultiRotate.h"

// Offers two independent radio choices and keeps the clicked ids in rotation and pageSet. The ids
// given to addButton are the values the caller reads, so changing one changes what the caller is
// told. Both members start at 0 and are not reset on Cancel.
Dialog_MultiRotate::Dialog_MultiRotate(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Dialog_MultiRotate>()),
      m_rotationGroup(std::make_unique<QButtonGroup>()),
      m_pageGroup(std::make_unique<QButtonGroup>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  m_rotationGroup->addButton(ui->rbtn_clockwise, 0);
  m_rotationGroup->addButton(ui->rbtn_180degree, 1);
  m_rotationGroup->addButton(ui->rbtn_anticlockwise, 2);
  m_pageGroup->addButton(ui->rbtn_currPage, 0);
  m_pageGroup->addButton(ui->rbtn_selectedPage, 1);
  m_pageGroup->addButton(ui->rbtn_evenPage, 2);
  m_pageGroup->addButton(ui->rbtn_oddPage, 3);
  m_pageGroup->addButton(ui->rbtn_allPage, 4);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
  // idClicked comes from a user's click, not from setChecked. A button checked by code would leave
  // rotation or pageSet at its old value, so the member has to be set along with it.
  connect(m_rotationGroup.get(), &QButtonGroup::idClicked, this, &Dialog_MultiRotate::on_rotation_rbtn_clicked);
  connect(m_pageGroup.get(), &QButtonGroup::idClicked, this, &Dialog_MultiRotate::on_page_rbtn_clicked);
}

Dialog_MultiRotate::~Dialog_MultiRotate() = default;

void Dialog_MultiRotate::on_rotation_rbtn_clicked(int id) { rotation = id; }
void Dialog_MultiRotate::on_page_rbtn_clicked(int id) { pageSet = id; }
