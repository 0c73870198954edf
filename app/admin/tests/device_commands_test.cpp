// The device commands of the main window over the real road (application library, our TWAIN manager, data source, SANE library, driver, emulated scanner), checked against the device's own state.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "fremo/fremo_model.h"
#include "main_window_probe.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "scanimage_pages.h"
#include "startup/language.h"

namespace {

// Records the files the program asks the desktop to open.
class Opened : public QObject {
  Q_OBJECT

 public:
  Opened() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~Opened() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls << url; }
};

void trigger(MainWindow& window, const char* name) {
  auto* action = window.findChild<QAction*>(name);
  ASSERT_TRUE(action) << name;
  // Some of these are hidden in this edition; their slots work all the same.
  action->setVisible(true);
  action->setEnabled(true);
  action->trigger();
}

// Answers the source's file question with path (empty: cancelled).
void chooseLogFile(const QString& path) {
  apptest::onNextModal([path](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Select log file path");
    if (path.isEmpty()) {
      chooser->reject();
      return;
    }
    chooser->selectFile(path);
    QMetaObject::invokeMethod(chooser, "accept");
  });
}

const QString kNotSupported = "The device does not support this operation";

std::string readAll(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

class DeviceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::ignoreModalClass("Dialog_progress_ui");
    ds_test::prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(ds_test::fremo_device(1, true)));
    window = std::make_unique<MainWindow>("english");
    ASSERT_TRUE(MainWindowProbe::devUser(*window)) << "the remembered source opens at start";
  }
  void TearDown() override {
    window.reset();
    kxsim::reset();
  }

  uint32_t deviceRollerCount() {
    uint32_t count = 0;
    EXPECT_TRUE(kxsim::with_model("fremo1", [&](kxsim::model& m) {
      count = dynamic_cast<kxsim::fremo::fremo_model&>(m).roller_count();
    }));
    return count;
  }
  std::string deviceSyslog() {
    std::string log;
    kxsim::with_model("fremo1", [&](kxsim::model& m) {
      log = dynamic_cast<kxsim::fremo::fremo_model&>(m).files().at("/var/log/syslog");
    });
    return log;
  }

  void signIn() {
    apptest::onNextModal([](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("lineEdit")->setText("pelbrink");
      dialog->findChild<QPushButton*>("btn_signIn")->click();
    });
    trigger(*window, "act_signIn");
    ASSERT_TRUE(apptest::modalsAnswered());
  }

  const Translators translators{"english"};
  std::unique_ptr<MainWindow> window;
  Opened opened;
};

// The driver grants the logs and the roller counter only to a device signed
// in with the edition's account: signing in and out of the window does that.
TEST_F(DeviceCommands, LogsAndRollerCountFollowTheAdministratorsSignIn) {
  const QString deviceLog = QDir::homePath() + "/device.txt";
  const QString driverLog = QDir::homePath() + "/driver.txt";

  // Not signed in: the source refuses; nothing is opened.
  chooseLogFile(deviceLog);
  apptest::answerNextMessageBox("Tips", kNotSupported, QMessageBox::Ok);
  trigger(*window, "act_device_log");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  EXPECT_TRUE(opened.urls.isEmpty());

  signIn();
  chooseLogFile(deviceLog);
  trigger(*window, "act_device_log");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  ASSERT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(deviceLog)});
  EXPECT_EQ(readAll(deviceLog), deviceSyslog()) << "the device's own log, byte for byte";
  EXPECT_FALSE(deviceSyslog().empty());

  chooseLogFile(driverLog);
  trigger(*window, "act_driver_log");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  ASSERT_EQ(opened.urls.size(), 2);
  EXPECT_EQ(opened.urls.back(), QUrl::fromLocalFile(driverLog));
  EXPECT_FALSE(readAll(driverLog).empty());

  // The roller counter: No keeps it, Yes clears it on the device.
  const uint32_t before = deviceRollerCount();
  ASSERT_GT(before, 0u);
  apptest::answerNextMessageBox("Confirm operation", "Are you sure to clear the roller count?", QMessageBox::No);
  trigger(*window, "act_clearRoller");
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(deviceRollerCount(), before);
  apptest::answerNextMessageBox("Confirm operation", "Are you sure to clear the roller count?", QMessageBox::Yes);
  apptest::answerNextMessageBox("Tips", "The roller scan count has been set to 0.", QMessageBox::Ok, 60000);
  trigger(*window, "act_clearRoller");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  EXPECT_EQ(deviceRollerCount(), 0u);

  // Signed out, the device is signed out too.
  apptest::answerNextMessageBox("Question", "Are you sure to sign out of the administrator account?",
                                QMessageBox::Yes);
  trigger(*window, "act_signOut");
  ASSERT_TRUE(apptest::modalsAnswered());
  chooseLogFile(driverLog + ".again");
  apptest::answerNextMessageBox("Tips", kNotSupported, QMessageBox::Ok);
  trigger(*window, "act_driver_log");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  EXPECT_EQ(opened.urls.size(), 2);
  EXPECT_FALSE(QFile::exists(driverLog + ".again"));
}

}  // namespace

#include "device_commands_test.moc"
