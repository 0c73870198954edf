// The scheme-name input and the error box in a Qt host.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "RyTwainUI.h"
#include "dialog_input.h"
#include "gui_host.h"
#include "lang.h"
#include "qt_test_support.h"

namespace {

// Presses the default button of the modal box that comes up; its text first.
QString dismiss_modal_box() {
  // Stays empty if no box appears before the wait ends, and the caller's comparison with the
  // expected prompt then fails.
  QString text;
  // Runs inside the box's own loop, from a queued call, while the click that raised the box is
  // still waiting.
  uitest::wait_until([&text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return false;
    text = box->text();
    box->button(QMessageBox::Ok)->click();
    return true;
  });
  return text;
}

TEST(input_dialog, blank_entries_are_refused_and_inner_blanks_kept) {
  // The catalogues come with the library's first request.
  ASSERT_NE(nullptr, twainui::start_gui());
  lang_set_code_page(LANG_CP_CHINESE);
  QCoreApplication::processEvents();
  struct row {
    QString typed;
    bool accepted;
    QString read_back;
  };
  for (const row& r : {row{"   ", false, ""}, row{"\t \t", false, ""}, row{"new 1", true, "new 1"}}) {
    SCOPED_TRACE(r.typed.toStdString());
    // A new dialog for each row, so that neither text nor result carries over.
    Dialog_Input dialog;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("lineEdit");
    QTest::keyClicks(edit, r.typed);
    QString prompt;
    // Set as the last step of the queued call, after prompt has its value, so the wait below
    // cannot end too early.
    std::atomic<bool> checked{false};
    // The refusal's box is modal: answer it from a queued call.
    QMetaObject::invokeMethod(
        &dialog, [&] { prompt = r.accepted ? QString() : dismiss_modal_box(); checked = true; },
        Qt::QueuedConnection);
    // For a blank entry this click blocks in the refusal's box, and the queued call runs in there.
    // For an accepted entry nothing blocks, and the queued call may run as late as the wait that
    // follows.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    ASSERT_TRUE(uitest::wait_until([&] { return checked.load(); }));
    // A refused dialog stays open, and its result is still the initial 0, which equals Rejected.
    EXPECT_EQ(r.accepted, dialog.result() == QDialog::Accepted);
    EXPECT_EQ(r.accepted, !dialog.isVisible());
    EXPECT_EQ(r.read_back, r.accepted ? dialog.get_text() : QString());
    EXPECT_EQ(r.accepted ? QString() : QString("内容不能为空"), prompt);
  }
}

TEST(input_dialog, a_preset_text_is_replaced_by_one_keystroke) {
  Dialog_Input dialog;
  dialog.set_text("默认设置");
  dialog.show();
  // The key press gives "a" alone, so set_text must leave the whole text selected for typing to
  // replace it.
  QTest::keyClick(dialog.findChild<QLineEdit*>("lineEdit"), Qt::Key_A);
  EXPECT_EQ(QString("a"), dialog.get_text());
  QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
  EXPECT_EQ(QDialog::Rejected, dialog.result());
}

TEST(input_dialog, screenshots_in_both_languages) {
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    // The language is chosen before the dialog is built, so its texts are created in that
    // language.
    lang_set_code_page(cp);
    // The catalogues come with the library's first request.
    ASSERT_NE(nullptr, twainui::start_gui());
    QCoreApplication::processEvents();
    Dialog_Input dialog;
    dialog.setWindowTitle(cp == LANG_CP_CHINESE ? "添加新方案" : "Add new scheme");
    dialog.set_text("new 1");
    dialog.show();
    // The screenshot needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(cp == LANG_CP_CHINESE ? QString("确定") : QString("OK"),
              dialog.findChild<QPushButton*>("pushButton")->text());
    EXPECT_EQ(cp == LANG_CP_CHINESE ? QString("输入：") : QString("Enter:"), dialog.findChild<QLabel*>("label")->text());
    uitest::screenshot(&dialog, cp == LANG_CP_CHINESE ? "input_zh" : "input_en");
  }
  // The code page is shared by the whole process, and other tests compare Chinese texts.
  lang_set_code_page(LANG_CP_CHINESE);
}

// A caller on another thread waits until the box is closed with OK. The box
// runs its own loop on this thread, so it is looked at from a timer there.
TEST(message_box, blocks_its_caller_until_ok) {
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    lang_set_code_page(cp);
    // Written by the calling thread and read by this one, hence atomic. The flag looked stays on
    // this thread and can be a plain bool.
    std::atomic<bool> returned{false};
    bool looked = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      // Stopped first, because the waits below run the event loop and another tick would enter
      // this function again.
      look.stop();
      // Without this flag the test could pass although none of the checks in here had run.
      looked = true;
      EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
      EXPECT_EQ(QString("纸张卡住 paper jam"), box->text());
      EXPECT_EQ(cp == LANG_CP_CHINESE ? QString("提示") : QString("Prompt"), box->windowTitle());
      EXPECT_EQ(cp == LANG_CP_CHINESE ? QString("确定") : QString("OK"), box->button(QMessageBox::Ok)->text())
          << "the standard button in the window's language";
      EXPECT_EQ(nullptr, box->parentWidget()) << "the box has no owner, whatever the caller passed";
      EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
      uitest::screenshot(box, cp == LANG_CP_CHINESE ? "messagebox_zh" : "messagebox_en");
      // Gives a caller that does not block 100 ms to return and be noticed.
      QTest::qWait(100);
      EXPECT_FALSE(returned.load());
      box->button(QMessageBox::Ok)->click();
    });
    look.start();
    // The number passed as the owner is made up and belongs to no window, which suits the check
    // that the box has no parent.
    std::thread caller([&returned] {
      show_messagebox_ui(reinterpret_cast<host_window_handle>(0x1234), 0xDE0A, "纸张卡住 paper jam", 0);
      returned = true;
    });
    // This wait runs the event loop that shows the box and fires the timer. Joining first would
    // stop this thread and leave the caller waiting for good.
    EXPECT_TRUE(uitest::wait_until([&returned] { return returned.load(); }));
    caller.join();
    EXPECT_TRUE(looked);
  }
  lang_set_code_page(LANG_CP_CHINESE);
}

}  // namespace
