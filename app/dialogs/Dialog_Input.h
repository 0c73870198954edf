// The dialog that asks for a name (of an acquire-into scheme).
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Dialog_Input;
}

// Built on the caller's stack and run with exec; an empty line is refused,
// any other text (blanks too) is handed back as typed. GUI thread only.
class Dialog_Input : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_Input(QWidget* parent = nullptr);
  ~Dialog_Input() override;

  // Puts the text into the line, all of it selected.
  void setText(const QString& text);
  QString getText() const;

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();

 private:
  std::unique_ptr<Ui::Dialog_Input> ui;
};
