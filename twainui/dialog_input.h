// A one-line text input that refuses an empty name: asks for the name of a
// new configuration scheme.
//
// Threads: GUI thread only; owned by whoever runs it.
#pragma once

#include <QDialog>
#include <QString>

#include "ui_dialog_input.h"

class Dialog_Input : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_Input(QWidget* parent = nullptr);

  // Shown fully selected, so that typing replaces it.
  void set_text(const QString& text);
  // As typed, cut at its first NUL.
  QString get_text() const;

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  Ui::Dialog_Input ui_;
};
