// The upgrade dialog: the version comparison and its label.
#include "update/Dialog_upgrade.h"

#include <QLayout>

#include "edition.h"
#include "ui_Dialog_upgrade.h"
#include "update/VersionDll.h"

// Compares the installed version with the first entry of the list, and sets the label and the
// button to match while the dialog is being built. Pressing the button copies that entry's version
// text and accepts the dialog, so the caller reads the choice through getVersionNum() afterwards.
// The list must hold at least one entry and stay alive until then.
Dialog_upgrade::Dialog_upgrade(VersionDll* versionDll, KxVersionInfo* list, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::Dialog_upgrade>()),
      m_list(list) {
  ui->setupUi(this);
  setWindowTitle(tr("upgrade online"));
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  char current[64] = {};
  versionDll->GetCurrVersion("Scanner", kx::edition::brand_word, current, sizeof current);
  const char* offered = list[0].version ? list[0].version : "";
  // Without the update library CompareVersion leaves this at 0, so the button stays hidden. Below
  // zero means older: 4.51.2 against 4.51.10.
  int result = 0;
  versionDll->CompareVersion(current, offered, &result);
  if (result < 0) {
    ui->pbtn_upgrade->show();
    QString text = tr("Discover the new version : ") + QString::fromUtf8(offered) +
                   tr(" ,the current version is : ") + QString::fromUtf8(current);
    const QString description = QString::fromUtf8(list[0].desc ? list[0].desc : "");
    if (!description.isEmpty())
      text += QStringLiteral("\n\n") + tr("upgrade contents: \n") + description + QStringLiteral("\n");
    ui->label_detectResult->setText(text);
  } else {
    ui->pbtn_upgrade->hide();
    ui->label_detectResult->setText(
        tr("The current version is the latest!  The current version number is : ") + QString::fromUtf8(current));
  }
}

Dialog_upgrade::~Dialog_upgrade() = default;

void Dialog_upgrade::on_pbtn_upgrade_clicked() {
  m_versionNum = QString::fromUtf8(m_list[0].version ? m_list[0].version : "");
  accept();
}
