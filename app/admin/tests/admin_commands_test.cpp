// The main window's administrator and information commands, with the update server seeing sign-in and sign-out.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

#include "admin/Dialog_PasswordChange.h"
#include "admin/build_number.h"
#include "config/app_config.h"
#include "lang.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/tests/main_window_probe.h"
#include "modal_driver.h"
#include "startup/language.h"
#include "thumbnails/KxImgThumb.h"
#include "update_server_fixture.h"

namespace {

// The window runs in English: its texts are the English catalogue's.
class AdminCommands : public kx::version::test::UpdateServer {
 protected:
  // The order matters: the server's answer has to be in place before the window asks for its
  // switches, and the password entry is emptied so that the default password signs in.
  void SetUp() override {
    UpdateServer::SetUp();
    reply("/api/ver/setting",
          R"({"code":1,"data":{"collapse_switch":1,"report_switch":1,"device_info_switch":1}})");
    setConfigString("login", "password", "");
    window = std::make_unique<MainWindow>("english");
    window->show();
    // The update library reads its switches first; the reports need them.
    ASSERT_TRUE(MainWindowProbe::reportSwitchOn(*window));
  }
  // The window goes before the fixture is torn down, so it does not outlive the server it talks
  // to.
  void TearDown() override {
    window.reset();
    UpdateServer::TearDown();
  }

  // Finds an action by its object name; an unknown name gives a null pointer, which the tests use
  // without a check.
  QAction* action(const char* name) { return window->findChild<QAction*>(name); }

  // Signs in through the dialog with password; true when the window is then signed in.
  void signIn(const QString& password, bool expectRefusal = false) {
    // The dialog runs its own event loop inside trigger(), so the handler that works it has to be
    // registered before the action fires.
    apptest::onNextModal([password, expectRefusal](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("lineEdit")->setText(password);
      auto* signInButton = dialog->findChild<QPushButton*>("btn_signIn");
      if (!expectRefusal) {
        signInButton->click();
        return;
      }
      // The warning is a modal of its own: answered once this handler has returned.
      apptest::answerNextMessageBox("Warning", "Password error; please enter again.", QMessageBox::Ok);
      // The zero timer runs the clicks from the dialog's event loop. The first click blocks while
      // the warning is open, so Cancel follows once the warning has been answered.
      QTimer::singleShot(0, dialog, [dialog, signInButton] {
        signInButton->click();
        dialog->findChild<QPushButton*>("btn_cancel")->click();
      });
    });
    action("act_signIn")->trigger();
    // A failed ASSERT leaves signIn but not the calling test, so the tests check the state of the
    // actions themselves afterwards.
    ASSERT_TRUE(apptest::modalsAnswered());
  }

  // The behaviour records the server got, as their bodies.
  std::vector<std::string> behaviours() const {
    std::vector<std::string> bodies;
    // The server sees other requests as well; this keeps the behaviour records in the order they
    // came.
    for (const auto& request : requests())
      if (request.path == "/api/behaviors") bodies.push_back(request.body);
    return bodies;
  }

  // Declared before window, so the English texts are installed before the window exists and
  // removed after it is gone.
  const Translators translators{"english"};
  std::unique_ptr<MainWindow> window;
};

// Goes through a refused and an accepted sign-in, then a declined and a confirmed sign-out, and
// checks the enabled actions and the records sent along the way.
TEST_F(AdminCommands, SignInAndOutFollowTheDialogsAndReachTheServerAsRecords) {
  EXPECT_TRUE(action("act_signIn")->isEnabled());
  EXPECT_FALSE(action("act_signOut")->isEnabled());
  EXPECT_FALSE(action("act_passwordChange")->isEnabled());

  signIn("wrong-one", true);
  EXPECT_TRUE(action("act_signIn")->isEnabled());
  signIn("pelbrink");
  EXPECT_FALSE(action("act_signIn")->isEnabled());
  EXPECT_TRUE(action("act_signOut")->isEnabled());
  EXPECT_TRUE(action("act_log")->isEnabled());
  EXPECT_TRUE(action("act_clrCache")->isEnabled());
  // Were the default stored as a hash here, a later change of the edition's default would no
  // longer take effect.
  EXPECT_EQ(getConfigString("login", "password", "<none>"), "") << "the default writes nothing";
  ASSERT_TRUE(wait_for_requests(2));
  // A single record after two attempts shows that the refused one sent none.
  ASSERT_EQ(behaviours().size(), 1u);
  // The whole ordered list is compared, so an added, missing or moved member fails the test.
  EXPECT_EQ(kx::version::test::member_names(behaviours()[0]),
            (std::vector<std::string>{"mac", "localid", "v", "sys", "cpu", "oem", "app_name",
                                      "power_on", "power_off", "login", "logout"}));
  EXPECT_NE(behaviours()[0].find(R"("login":1,"logout":0)"), std::string::npos) << behaviours()[0];

  // No keeps the state; the question has no parent.
  apptest::onNextModal([](QWidget* box) {
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(), "Are you sure to sign out of the administrator account?");
    qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
  });
  action("act_signOut")->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(action("act_signOut")->isEnabled());

  apptest::answerNextMessageBox("Question", "Are you sure to sign out of the administrator account?", QMessageBox::Yes);
  action("act_signOut")->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(action("act_signIn")->isEnabled());
  EXPECT_FALSE(action("act_log")->isEnabled());
  ASSERT_TRUE(wait_for_requests(3));
  // Two records in all: the declined sign-out sent none, and the second belongs to the confirmed
  // one.
  ASSERT_EQ(behaviours().size(), 2u);
  EXPECT_NE(behaviours()[1].find(R"("login":0,"logout":1)"), std::string::npos) << behaviours()[1];
}

// Follows a new password from the dialog through its stored form to the next sign-in, all in the
// same window, so the change must work without a restart.
TEST_F(AdminCommands, AfterAPasswordChangeSignInNeedsTheNewPassword) {
  signIn("pelbrink");
  apptest::onNextModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("lineEdit_oldPassword")->setText("pelbrink");
    dialog->findChild<QLineEdit*>("lineEdit_newPassword")->setText("Fresh_word9");
    dialog->findChild<QLineEdit*>("lineEdit_confirmPassword")->setText("Fresh_word9");
    // click() does nothing on a disabled button, so the texts above must satisfy the OK rule: the
    // old password has 8 characters and the new one 11, all from the allowed set.
    dialog->findChild<QPushButton*>("btn_ok")->click();
  });
  action("act_passwordChange")->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());
  // The prefix shows that the hashed form was written and not the clear password.
  EXPECT_TRUE(getConfigString("login", "password", "").startsWith("$pbkdf2-sha256$"));
  apptest::answerNextMessageBox("Question", "Are you sure to sign out of the administrator account?", QMessageBox::Yes);
  action("act_signOut")->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());

  // The entry is no longer empty, so the default password must now be refused.
  signIn("pelbrink", true);
  EXPECT_TRUE(action("act_signIn")->isEnabled());
  signIn("Fresh_word9");
  EXPECT_TRUE(action("act_signOut")->isEnabled());
}

TEST_F(AdminCommands, LanguageChoiceIsStoredForTheNextStartOnlyWhenItChanges) {
  QAction* chinese = action("act_simpCN");
  QAction* english = action("act_English");
  EXPECT_TRUE(english->isChecked());
  english->trigger();  // the language in use: no message
  // Triggering a checkable action can switch it off, so the test makes sure that the language in
  // use stays checked.
  EXPECT_TRUE(english->isChecked());
  EXPECT_FALSE(chinese->isChecked());
  // Registered after the English action has run, so the expected message can belong only to the
  // change to Chinese.
  apptest::answerNextMessageBox(
      "Tips", "The language was switched; it takes effect the next time the software starts!",
      QMessageBox::Ok);
  chinese->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(chinese->isChecked());
  EXPECT_FALSE(english->isChecked());
  EXPECT_EQ(getConfigString("global", "language", ""), "chinese");
}

TEST_F(AdminCommands, AboutShowsTheVersionLineAndHelpWithoutItsManualWarns) {
  setConfigString("global", "language", "english");
  lang_initialize(0);
  lang_set_code_page(20127);
  // Read before the box opens and captured by value, as the handler runs later, inside trigger().
  const QString title = "About " + window->windowTitle();
  apptest::onNextModal([title](QWidget* box) {
    auto* about = qobject_cast<QMessageBox*>(box);
    // A failed ASSERT leaves the handler here, before the null pointer would be used below.
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), title);
    // The expected line is built with versionText(), so the test does not depend on the day of the
    // build.
    EXPECT_TRUE(about->text().startsWith("<p>Driver version: " + versionText() + "</p>"))
        << about->text().toStdString();
    EXPECT_TRUE(about->text().contains("Dornell Imaging")) << about->text().toStdString();
    about->button(QMessageBox::Ok)->click();
  });
  action("act_about")->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());

  apptest::answerNextMessageBox("Error", "Document missing! It may have been deleted or renamed.",
                                QMessageBox::Ok);
  action("act_help")->trigger();
  EXPECT_TRUE(apptest::modalsAnswered());
}

// Clearing the cache closes the thumbnails of cached scans and keeps those of saved files.
TEST_F(AdminCommands, ClearingTheCacheRemovesOnlyTheCachedThumbnails) {
  const QString cache = getCachePath();
  ASSERT_TRUE(QDir().mkpath(cache));
  // Writes a small real image and returns its path, so each thumbnail has a file behind it.
  auto picture = [](const QString& file) {
    QImage image(20, 10, QImage::Format_RGB888);
    image.fill(Qt::gray);
    EXPECT_TRUE(image.save(file));
    return file;
  };
  // Lies in the home folder and not in the cache folder, so clearing must leave both the file and
  // its thumbnail alone.
  const QString saved = picture(QDir::homePath() + "/saved.png");
  const QStringList cached = {picture(cache + "scan1.png"), picture(cache + "scan2.png")};
  auto* thumbs = window->findChild<KxImgThumb*>();
  // The saved file is put between the two cached ones, so removing the first shifts the positions
  // of the rest. A removal that skipped an entry after the shift, or went by position alone, would
  // show in the final list.
  thumbs->addItem(cached[0], false);
  thumbs->addItem(saved, false);
  thumbs->addItem(cached[1], false);
  signIn("pelbrink");

  apptest::onNextModal([](QWidget* dialog) {
    // The two answers are registered in the order the boxes appear: first the question, then the
    // result.
    apptest::answerNextMessageBox(
        "Question",
        "The main window holds temporary files; clearing the cache removes all of them.\n"
            " Continue to clear?",
        QMessageBox::Yes);
    apptest::answerNextMessageBox("Information", "Cache cleared successfully.", QMessageBox::Ok);
    // The click on clear returns after both boxes are answered, so Cancel closes the dialog when
    // the clearing is over.
    QTimer::singleShot(0, dialog, [dialog] {
      dialog->findChild<QPushButton*>("btn_clr")->click();
      dialog->findChild<QPushButton*>("pbtn_cancel")->click();
    });
  });
  action("act_clrCache")->trigger();
  ASSERT_TRUE(apptest::modalsAnswered());
  // The folder itself has to go, not just the files in it.
  EXPECT_FALSE(QFileInfo::exists(cache));
  EXPECT_EQ(MainWindowProbe::pages(*window), QStringList{saved});
  EXPECT_TRUE(QFileInfo::exists(saved));
}

// Checks the number against dates at the edges of the leap-year rule, a one-digit day and a text
// that is not a date.
TEST(BuildNumber, YearAndDayOfTheYearOfTheBuildDate) {
  struct Row {
    const char* date;
    int number;
  };
  // 2100 is divisible by 100 but not by 400, so its last day is 365, while 2000 is a leap year and
  // reaches 366. Both have a year mod 100 of 0, which leaves the bare day number. 1 March 1900
  // gives 31 + 28 + 1 = 60, and 29 February 2024 gives 24 * 1000 + 60.
  const Row rows[] = {{"Feb 29 2024", 24060}, {"Sep  6 2023", 23249}, {"Jan  1 2000", 1},
                      {"Dec 31 2100", 365}, {"Dec 31 2000", 366}, {"Mar  1 1900", 60},
                      {"Xyz 10 2020", 0}};
  for (const Row& row : rows) EXPECT_EQ(buildNumber(row.date), row.number) << row.date;
  // Only the fixed part is compared, since the rest changes with the day of the build.
  EXPECT_TRUE(versionText().startsWith("4.51.20100."));
}

}  // namespace
