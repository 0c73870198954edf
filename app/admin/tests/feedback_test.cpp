// The feedback dialog against the update library's scripted test server: the record sent, failures, and a window that keeps painting.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "admin/Dialog_Feedback.h"
#include "modal_driver.h"
#include "screenshot.h"
#include "update/VersionDll.h"
#include "update_server_fixture.h"

namespace {

using kx::version::test::member_names;

// Drives the dialog through its own widgets and judges it from three sides: the server's request
// log, the message box it raises and whether it stays visible. A test that scripts the server does
// so before it builds the VersionDll that the dialog uses. The answer to a message box is armed
// before the click that raises it, since that box runs its own event loop, and modalsAnswered is
// asked afterwards. The submit helper carries a submission from filled fields to a closed window.
class Feedback : public kx::version::test::UpdateServer {
 protected:
  // Fills the fields, submits and waits for the dialog to close; the
  // longest pause between two turns of the event loop meanwhile, in ms.
  qint64 submit(Dialog_Feedback& dialog, const QString& content, const QString& contact) {
    dialog.show();
    dialog.findChild<QPlainTextEdit*>("textEdit")->setPlainText(content);
    dialog.findChild<QLineEdit*>("lineEdit")->setText(contact);
    qint64 longest = 0;
    // Each firing of the 10 ms probe notes the time since the one before, so a handler that holds
    // the loop for 800 ms shows up as a pause of about 800 at the next firing.
    QElapsedTimer sinceLast;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceLast.restart());
    });
    // Started before the probe and the click, so a pause inside the click handler itself is
    // counted too.
    sinceLast.start();
    probe.start(10);
    dialog.findChild<QPushButton*>("pbtn_submit")->click();
    // Ends the wait after 60 s, so a dialog that stays open fails the check below instead of
    // hanging the run.
    QElapsedTimer limit;
    limit.start();
    while (dialog.isVisible() && limit.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dialog.isVisible());
    return longest;
  }
};

TEST_F(Feedback, ArrivesAsAFeedbackRecordInTheServersMemberOrder) {
  VersionDll versionDll;
  ASSERT_TRUE(versionDll.loaded());
  Dialog_Feedback dialog(&versionDll);
  apptest::answerNextMessageBox("tip", "submit succeed.", QMessageBox::Ok);
  // Outer spaces, non-ASCII text and an ampersand must arrive unchanged, and three spaces count as
  // a filled contact field.
  submit(dialog, "  扫描很快 & fine", "   ");
  ASSERT_TRUE(apptest::modalsAnswered());
  const auto log = requests();
  const auto record = std::find_if(log.begin(), log.end(), [](const auto& r) { return r.path == "/api/recode"; });
  // Fatal, because the lines below dereference the iterator.
  ASSERT_NE(record, log.end());
  EXPECT_EQ(member_names(record->body),
            (std::vector<std::string>{"type", "mac", "localid", "v", "desc", "sys", "cpu", "oem", "app",
                                      "contact", "content"}));
  EXPECT_NE(record->body.find(R"("type":4)"), std::string::npos) << record->body;
  // The server logs a body's bytes as Latin-1 text: the UTF-8 bytes, one character each.
  const std::string sent =
      QString::fromLatin1(QStringLiteral(R"("contact":"   ","content":"  扫描很快 & fine")").toUtf8()).toStdString();
  // Both sides hold the doubled encoding: 扫 is E6 89 AB in UTF-8, becomes three Latin-1 characters
  // and then six bytes in the std::string.
  EXPECT_NE(record->body.find(sent), std::string::npos) << record->body;
}

TEST_F(Feedback, AStalledServerLeavesTheWindowPaintingAndEndsInFailure) {
  reply("/api/recode", R"({"code":1})", R"("stall": 30)");
  VersionDll versionDll;
  Dialog_Feedback dialog(&versionDll);
  // The longer limit equals the time submit is ready to wait, as the failure may come late.
  apptest::answerNextMessageBox("error", "submit failed.", QMessageBox::Ok, 60000);
  const qint64 longest = submit(dialog, "text", "me");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  EXPECT_LT(longest, 1000) << "the event loop stood still for " << longest << " ms";
}

TEST_F(Feedback, RequiredFieldsAndAClosedServer) {
  point_at_closed_port();
  VersionDll versionDll;
  Dialog_Feedback dialog(&versionDll);
  dialog.show();
  auto* submitButton = dialog.findChild<QPushButton*>("pbtn_submit");
  apptest::answerNextMessageBox("error", "Comments and suggestions cannot be empty.", QMessageBox::Ok);
  submitButton->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  // A single space passes the content check, so the next refusal is about the contact field.
  dialog.findChild<QPlainTextEdit*>("textEdit")->setPlainText(" ");
  apptest::answerNextMessageBox("error", "The contact information column cannot be empty.", QMessageBox::Ok);
  submitButton->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  // A refused field leaves the dialog open for correction, while the failed sending below closes
  // it.
  EXPECT_TRUE(dialog.isVisible());
  apptest::answerNextMessageBox("error", "submit failed.", QMessageBox::Ok);
  submit(dialog, " ", "x");
  EXPECT_TRUE(apptest::modalsAnswered());
}

TEST_F(Feedback, Pictures) {
  VersionDll versionDll;
  for (const QString language : {"english", "chinese"})
    EXPECT_TRUE(dialogtest::screenshot("feedback", language, [&] {
      // The dialog keeps a pointer to versionDll, which therefore lives outside the loop.
      return std::make_unique<Dialog_Feedback>(&versionDll);
    }));
}

}  // namespace
