// The question asked before an edited page is left: save, save and stop asking, or do not save.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Dialog_SaveMessageBox;
}

// Built on the caller's stack and run with exec; the choice is read after.
// The title bar's close button counts as "No". GUI thread only.
class Dialog_SaveMessageBox : public QDialog {
  Q_OBJECT

 public:
  enum Choice { Yes = 0, YesToAll = 1, No = 2 };

  explicit Dialog_SaveMessageBox(QWidget* parent = nullptr);
  ~Dialog_SaveMessageBox() override;

  int choice() const { return m_choice; }

 private slots:
  void on_pbtn_yes_clicked();
  void on_pbtn_yesToAll_clicked();
  void on_pbtn_No_clicked();

 private:
  std::unique_ptr<Ui::Dialog_SaveMessageBox> ui;
  int m_choice = No;
};
