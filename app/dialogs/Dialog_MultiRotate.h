// The multiple rotation choice: which turn, and which pages.
#pragma once

#include <QDialog>

#include <memory>

class QButtonGroup;

namespace Ui {
class Dialog_MultiRotate;
}

// After an accepted exec: rotation 0 right, 1 half, 2 left; pageSet 0 the
// current page, 1 the selected pages, 2 the odd pages, 3 the even pages,
// 4 all pages. GUI thread only.
class Dialog_MultiRotate : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_MultiRotate(QWidget* parent = nullptr);
  ~Dialog_MultiRotate() override;

  int rotation = 0;
  int pageSet = 0;

 private slots:
  void on_rotation_rbtn_clicked(int id);
  void on_page_rbtn_clicked(int id);

 private:
  std::unique_ptr<Ui::Dialog_MultiRotate> ui;
  std::unique_ptr<QButtonGroup> m_rotationGroup;
  std::unique_ptr<QButtonGroup> m_pageGroup;
};
