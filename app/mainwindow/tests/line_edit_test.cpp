// Tests of the page-number edit's focus-in cut at "/".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include "mainwindow/KxLineEdit.h"
#include "qt_printers.h"

namespace {

// Sends the focus event straight to the edit, so no window has to be shown or activated. Text and
// selection must both equal the part before the first slash: "1/2/3" leaves "1", "/5" leaves
// nothing.
TEST(KxLineEdit, TakingTheFocusKeepsThePageBeforeTheSlashSelected) {
  const struct {
    const char* shown;
    const char* kept;
  } rows[] = {{"3/12", "3"}, {"12", "12"}, {"", ""}, {"/5", ""}, {"1/2/3", "1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    KxLineEdit edit;
    edit.setText(row.shown);
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(&edit, &focus);
    EXPECT_EQ(edit.text(), row.kept);
    EXPECT_EQ(edit.selectedText(), row.kept);
  }
}

}  // namespace
