// The dialog that asks where pages scanned for insertion go.
#pragma once

#include <QDialog>

#include <memory>

class QButtonGroup;

namespace Ui {
class Dialog_InsertIndex;
}

// Opens on the position stored as "insertScan"/"insertType" (default 3) and
// stores the chosen one on OK only. GUI thread only.
class Dialog_InsertIndex : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_InsertIndex(QWidget* parent = nullptr);
  ~Dialog_InsertIndex() override;

  // 0 before the first page, 1 before the current page, 2 after the current
  // page, 3 after the last page. Read it after an accepted exec only: a
  // click before Cancel changes it too.
  int insertType = 3;

 private slots:
  void on_rbtn_clicked(int id);
  void on_buttonBox_accepted();

 private:
  std::unique_ptr<Ui::Dialog_InsertIndex> ui;
  QButtonGroup* m_group = nullptr;
};
