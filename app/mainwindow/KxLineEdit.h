// The tool bar's page-number edit: on focus it keeps the page of "page/count", selected.
#pragma once

#include <QLineEdit>

// A text such as "3/12" becomes "3", selected, when the edit takes the focus,
// so the user types a page number over it. Owned by its parent; GUI thread only.
class KxLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};
