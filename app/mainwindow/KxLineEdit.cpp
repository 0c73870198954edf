// The page-number edit's focus-in cut at "/".
#include "mainwindow/KxLineEdit.h"

void KxLineEdit::focusInEvent(QFocusEvent* event) {
  setText(text().split(QLatin1Char('/')).first());
  selectAll();
  QLineEdit::focusInEvent(event);
}
