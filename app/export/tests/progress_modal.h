// Answers a worker's progress window and the result box that follows it, in whichever order the modal driver sees them.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>

#include "modal_driver.h"
#include "qt_printers.h"

namespace exporttest {

// The progress window is left to run (it may close before the driver sees
// it); the box must say text under title and is answered with Ok.
inline void answerProgressThenBox(const QString& title, const QString& text) {
  auto box = [title, text](QWidget* modal) {
    auto* message = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(message) << modal->metaObject()->className();
    EXPECT_EQ(message->windowTitle(), title);
    EXPECT_EQ(message->text(), text);
    apptest::clickButton(message, QDialogButtonBox::AcceptRole);
  };
  apptest::onNextModal([box](QWidget* modal) {
    if (qobject_cast<QMessageBox*>(modal))
      box(modal);
    else
      apptest::onNextModal(box, 30000);
  }, 30000);
}

}  // namespace exporttest
