// The list of TWAIN data sources for show_twain_srclist_ui.
//
// Threads: GUI thread only; run modally by the Manager.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "twain/twain_types.h"
#include "ui_dialog_twain_source_select.h"

class QListWidgetItem;

class Dialog_Twain_Source_Select : public QDialog {
  Q_OBJECT

 public:
  Dialog_Twain_Source_Select(const std::vector<Twpp::TW_IDENTITY>& sources, const std::string& default_name,
                             QWidget* parent = nullptr);

  // All zero until OK took a row.
  const Twpp::TW_IDENTITY& chosen() const { return chosen_; }

 private slots:
  void on_pushButton_OK_clicked();
  void on_pushButton_Cancel_clicked();
  void on_listWidget_itemDoubleClicked(QListWidgetItem* item);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  Ui::Dialog_Twain_Source_Select ui_;
  std::vector<Twpp::TW_IDENTITY> sources_;
  Twpp::TW_IDENTITY chosen_{};
};
