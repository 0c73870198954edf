// The list of SANE back ends for show_srclist_ui: the chosen one is loaded
// and its entry points resolved into a sane_api_table.
//
// Threads: GUI thread only; run modally by the Manager.
#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

#include "KxBase.h"
#include "twain_ui_api.h"
#include "ui_dialog_source_select.h"

class Dialog_Source_Select : public QDialog {
  Q_OBJECT

 public:
  // {back-end name, library path} pairs.
  explicit Dialog_Source_Select(std::vector<std::pair<std::string, std::string>> sources, QWidget* parent = nullptr);

  // After an accepted run; the library then belongs to the caller.
  const std::string& chosen_name() const { return name_; }
  KxDll library() const { return library_; }
  const sane_api_table& table() const { return table_; }

 private slots:
  void on_pushButton_OK_clicked();
  void on_pushButton_Cancel_clicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool resolve(KxDll library, const std::string& backend);

  Ui::Dialog_Source_Select ui_;
  std::vector<std::pair<std::string, std::string>> sources_;
  std::string name_;
  KxDll library_ = nullptr;
  sane_api_table table_{};
};
