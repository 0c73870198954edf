// The dialog that asks where the selected pages move to.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Dialog_MoveTo;
}

// Offers the positions 1..page count, starting at the current one. GUI thread only.
class Dialog_MoveTo : public QDialog {
  Q_OBJECT

 public:
  // currentIndex is zero-based; the caller passes 0 when no page is current.
  Dialog_MoveTo(int pageCount, int currentIndex, QWidget* parent = nullptr);
  ~Dialog_MoveTo() override;

  // The chosen position, zero-based.
  int getMoveToIndex() const;

 private:
  std::unique_ptr<Ui::Dialog_MoveTo> ui;
};
