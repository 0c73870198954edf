// The insert position dialog: the radio buttons' group and the stored choice.
#include "dialogs/Dialog_InsertIndex.h"

#include <QButtonGroup>
#include <QPushButton>

#include "config/app_config.h"
#include "ui_Dialog_InsertIndex.h"

Dialog_InsertIndex::Dialog_InsertIndex(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_InsertIndex>()) {
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));

  m_group = new QButtonGroup(this);
  m_group->addButton(ui->rbtn_first, 0);
  m_group->addButton(ui->rbtn_beforeCurr, 1);
  m_group->addButton(ui->rbtn_afterCurr, 2);
  m_group->addButton(ui->rbtn_last, 3);
  connect(m_group, &QButtonGroup::idClicked, this, &Dialog_InsertIndex::on_rbtn_clicked);

  // A stored value out of range shows "after last", and is taken as that.
  insertType = getConfigInt("insertScan", "insertType", 3);
  if (!m_group->button(insertType)) insertType = 3;
  m_group->button(insertType)->setChecked(true);
}

Dialog_InsertIndex::~Dialog_InsertIndex() = default;

void Dialog_InsertIndex::on_rbtn_clicked(int id) { insertType = id; }

void Dialog_InsertIndex::on_buttonBox_accepted() {
  setConfigInt("insertScan", "insertType", insertType);
}
