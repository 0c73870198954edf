// The dialog that asks which page to open.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Dialog_OpenImageIndex;
}

// Offers the pages 1..page count, starting at the current one; opened only
// when there is at least one page. GUI thread only.
class Dialog_OpenImageIndex : public QDialog {
  Q_OBJECT

 public:
  // currentIndex is zero-based; the caller passes 0 when no page is current.
  Dialog_OpenImageIndex(int pageCount, int currentIndex, QWidget* parent = nullptr);
  ~Dialog_OpenImageIndex() override;

  // The chosen page, zero-based.
  int getPageIndex() const;

 private:
  std::unique_ptr<Ui::Dialog_OpenImageIndex> ui;
};
