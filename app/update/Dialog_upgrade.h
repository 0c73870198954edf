// The upgrade dialog: the installed version against the newest the server offers, and the button asking for it.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "KxVersion.h"

class VersionDll;

namespace Ui {
class Dialog_upgrade;
}

// The list's first entry counts as the newest (the server's order). The list
// belongs to the caller and outlives the dialog. GUI thread only.
class Dialog_upgrade : public QDialog {
  Q_OBJECT

 public:
  Dialog_upgrade(VersionDll* versionDll, KxVersionInfo* list, QWidget* parent = nullptr);
  ~Dialog_upgrade() override;

  // The version asked for; empty unless the upgrade button was pressed.
  QString getVersionNum() const { return m_versionNum; }

 private slots:
  void on_pbtn_upgrade_clicked();

 private:
  std::unique_ptr<Ui::Dialog_upgrade> ui;
  KxVersionInfo* m_list;
  QString m_versionNum;
};
