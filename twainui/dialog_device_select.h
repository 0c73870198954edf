// The list of connected scanners for choose_scanner; rows whose names
// coincide carry the serial number.
//
// Threads: GUI thread only; run modally by the Manager.
#pragma once

#include <QDialog>

#include <vector>

#include "twain_ui_api.h"
#include "ui_dialog_device_select.h"

class QListWidgetItem;

class Dialog_device_select : public QDialog {
  Q_OBJECT

 public:
  Dialog_device_select(const std::vector<device_candidate>& devices, QWidget* parent = nullptr);

  // The chosen candidate's id, -1 unless OK took an entry.
  int chosen_id() const { return chosen_; }

 private slots:
  void on_pbtn_ok_clicked();
  void on_pbtn_cancel_clicked();
  void on_listWidget_itemDoubleClicked(QListWidgetItem* item);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  Ui::Dialog_device_select ui_;
  std::vector<device_candidate> devices_;
  int chosen_ = -1;
};
