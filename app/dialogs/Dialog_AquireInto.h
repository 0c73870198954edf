// The acquire-into dialog: the named schemes of how scanned pages are written as files, and the record of one run.
#pragma once

#include <QDialog>

#include <memory>

#include "dialogs/AquireIntoParam.h"
#include "dialogs/aquire_into_schemes.h"

namespace Ui {
class Dialog_AquireInto;
}

// Lives on the main window's stack for one command. Schemes live only in
// "config.ini": found scheme, change name, delete, delete all and Save write
// at once, however the dialog is closed. Also used without being shown, for
// getParam and setCurrentScheme. GUI thread only.
class Dialog_AquireInto : public QDialog {
  Q_OBJECT

 public:
  // startIndex -1 keeps the start number stored in the scheme.
  explicit Dialog_AquireInto(int startIndex, QWidget* parent = nullptr);
  ~Dialog_AquireInto() override;

  // The record of a run, from the controls as they stand.
  AquireIntoParam getParam() const;
  // Makes the named scheme current and stores it back whole; an unknown name
  // changes nothing.
  void setCurrentScheme(const QString& name);

 signals:
  // The scheme names changed: the main window reloads its list.
  void reloadAcquireIntoCfg();

 private slots:
  void on_btn_directory_clicked();
  void on_btn_option_clicked();
  void on_cbox_format_currentIndexChanged(int index);
  void on_lineEdit_directory_textChanged(const QString& text);
  void on_cbox_digit_currentIndexChanged(int index);
  void on_cbtn_multiFile_toggled(bool checked);
  void on_radio_multiCustom_toggled(bool checked);
  void on_lineEdit_fileName_textChanged(const QString& text);
  void on_spin_index_valueChanged(int value);
  void on_pbtn_changeName_clicked();
  void on_pbtn_delete_clicked();
  void on_pbtn_deleteAll_clicked();
  void on_comboBox_cfgScheme_currentTextChanged(const QString& text);
  void on_pbtn_foundScheme_clicked();
  void on_pbtn_restore_clicked();
  void on_pushButton_save_clicked();
  void on_pushButton_okAndScan_clicked();
  void on_pushButton_Cancel_clicked();

 private:
  QString defaultSchemeText() const;
  void loadScheme(const QString& name);
  void saveScheme(const QString& name);
  void applyScheme(const AquireIntoScheme& scheme);
  AquireIntoScheme controlsScheme() const;
  void refreshExample();
  // Asks for a name, proposing `proposal`; empty when cancelled or refused
  // (the refusal was told).
  QString askNewName(const QString& proposal);

  std::unique_ptr<Ui::Dialog_AquireInto> ui;
};
