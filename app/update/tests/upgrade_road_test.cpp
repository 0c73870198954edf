// The update command against the scripted update server: the version dialog, the download with progress and stop, the package's checks and the upgrade program started from a private folder.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <climits>
#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "KxBase.h"
#include "main_window_probe.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "registry.h"
#include "startup/language.h"
#include "update/Dialog_upgrade.h"
#include "update_server_fixture.h"

namespace {

// Drives the main window's update action against a local server whose replies are scripted, and
// watches what reaches the configuration folder, the server's request log and a stub upgrade
// program. A test sets the edition's registry values, scripts the server, registers a handler for
// each dialog in the order they will appear, and only then triggers the action. The stub's record
// file is the proof that something was started, and its absence that nothing was. The last test
// needs no server and builds the version dialog directly.
const std::string kEditionKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\DornellScan";

// A file that cannot be opened reads as empty, which is how waitForStart() reports that nothing
// was started.
QByteArray readFile(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Callers append file names directly, so the path is expected to end in a slash.
QString configFolder() {
  char folder[PATH_MAX] = "";
  KxBase_GetConfigPath(folder, sizeof folder);
  return QString::fromUtf8(folder);
}

// The package's files in the configuration folder, the partial ones too.
QStringList packageFiles() { return QDir(configFolder()).entryList({"4.52.0*"}, QDir::Files); }

// Does nothing unless KX_SCREENSHOTS names a folder, so ordinary runs leave no pictures; with it
// the files are named like upgrade_english.png.
void writeScreenshot(QWidget* widget, const QString& name, const QString& language) {
  const char* folder = std::getenv("KX_SCREENSHOTS");
  if (!folder) return;
  QDir().mkpath(folder);
  EXPECT_TRUE(widget->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, name, language)));
}

// Gives each test a freshly signed random package, a stub upgrade program and a runtime folder of
// its own, all below the server fixture's dir.
class UpgradeRoad : public kx::version::test::UpdateServer {
 protected:
  void SetUp() override {
    // The base comes first, because dir, used from the next line on, belongs to it.
    UpdateServer::SetUp();
    const QString d = QString::fromStdString(dir.string());
    // A signing key of the test's own, as the makers would sign a package.
    ASSERT_EQ(std::system(("cd '" + dir.string() +
                           "' && openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null"
                           " && openssl pkey -in key.pem -pubout -outform DER 2>/dev/null | tail -c 32 > pub.raw"
                           " && head -c 300000 /dev/urandom > pkg.zip"
                           " && openssl pkeyutl -sign -rawin -inkey key.pem -in pkg.zip -out pkg.sig"
                           " && printf other > other"
                           " && openssl pkeyutl -sign -rawin -inkey key.pem -in other -out other.sig")
                              .c_str()),
              0);
    package = readFile(d + "/pkg.zip");
    // Taken from the random package itself and written as hex text, the form the version list
    // carries.
    md5 = QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex().toStdString();
    // The raw Ed25519 key is the last 32 bytes of the DER output, which the tail command above cut
    // off; the edition's value holds it as Base64.
    publicKey = readFile(d + "/pub.raw").toBase64().toStdString();
    setValue("UpgradePublicKey", publicKey);
    // The stub upgrade program writes down how it was started.
    started = d + "/started.txt";
    const QString stub = d + "/KxUpgradeApp";
    QFile script(stub);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The record is written under another name and then renamed, so waitForStart() cannot read
    // half of it. It holds the program's path, its arguments, the working folder and that folder's
    // mode, one to a line.
    script.write(("#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; pwd; stat -c %a .; } > '" + started +
                  ".new' && mv '" + started + ".new' '" + started + "'\n")
                     .toUtf8());
    // Closed here so that the whole script is on disk before anything copies or runs it.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setValue("UpgradeProgram", stub.toStdString());
    // Older than the 4.52.0 most tests serve, so the upgrade is offered unless a test says
    // otherwise.
    setValue("AppVersion", "4.51.1");
    // The private folders are made here, not in the machine's runtime folder.
    runtime = d + "/run";
    QDir().mkpath(runtime);
    // Owner only, as the XDG rules ask of a runtime directory.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    // A package left by an earlier test would be taken as already downloaded, and the download
    // under test would not happen.
    for (const QString& name : packageFiles()) QFile::remove(configFolder() + name);
  }
  void TearDown() override {
    // Undoes makeWindow() in reverse, and before the base ends the server the window talks to.
    window.reset();
    translators.reset();
    UpdateServer::TearDown();
  }

  void setValue(const char* name, const std::string& value) {
    ASSERT_EQ(kx::registry::set_string(kEditionKey, name, value), kx::registry::status::ok);
  }

  // The server offers version 4.52.0 with this MD5 and signature file (none: no signature).
  void serve(const std::string& version, const std::string& digest, const QString& signature, int pieces = 1) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/pkg/pkg.zip";
    // The size is sent as text and is the package's true length, so the download's size limit does
    // not cut it short.
    const nlohmann::json list = {
        {"code", 1},
        {"data",
         {{{"v", version}, {"desc", "Faster scans"}, {"bug", ""}, {"full", url},
           {"size", std::to_string(package.size())}, {"md5", digest}}}}};
    nlohmann::json plan = {{"replies", {{"/api/ver", {{"body", list.dump()}}}}},
                           {"files", {{"pkg.zip", {{"base64", package.toBase64().toStdString()},
                                                   {"pieces", pieces}, {"pace", 0.05}}}}}};
    // With no entry in the plan the server has no signature file to hand out, which is the
    // unsigned case.
    if (!signature.isEmpty())
      plan["files"]["pkg.zip.sig"] = {
          {"base64", readFile(QString::fromStdString(dir.string()) + "/" + signature).toBase64().toStdString()}};
    scenario(plan.dump());
  }

  void makeWindow(const QString& language) {
    // The translators come first, so that the window's texts are already translated while it is
    // being built.
    translators = std::make_unique<Translators>(language);
    window = std::make_unique<MainWindow>(language);
    window->show();
  }

  void triggerUpdate() {
    auto* update = window->findChild<QAction*>("actionact_update");
    ASSERT_TRUE(update);
    // Hidden in this edition; its slot works all the same.
    update->setVisible(true);
    // An explicitly disabled QAction ignores trigger().
    update->setEnabled(true);
    update->trigger();
  }

  // The upgrade dialog comes; its button is pressed.
  static void askForTheUpgrade(const QString& language = QString()) {
    // Only registers the handler, so it has to be called before triggerUpdate(). The language is
    // captured by value because the handler runs after this function has returned.
    apptest::onNextModal([language](QWidget* dialog) {
      auto* upgrade = dialog->findChild<QPushButton*>("pbtn_upgrade");
      ASSERT_TRUE(upgrade && upgrade->isVisible());
      if (!language.isEmpty()) writeScreenshot(dialog, "upgrade", language);
      upgrade->click();
    });
  }

  int packageRequests() const {
    int n = 0;
    // rfind from position 0 is a prefix test: /pkg/pkg.zip and /pkg/pkg.zip.sig add one each,
    // /api/ver adds nothing.
    for (const auto& r : requests()) n += r.path.rfind("/pkg/", 0) == 0;
    return n;
  }

  // The stub's record once it started (empty after the limit).
  QStringList waitForStart() const {
    QElapsedTimer clock;
    clock.start();
    // Events keep being processed during the wait, so the window can go on with its own work;
    // after 30 seconds the wait gives up.
    while (!QFileInfo::exists(started) && clock.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Skipping empty parts drops the piece behind the final newline, so eight lines give eight
    // entries.
    return QString::fromUtf8(readFile(started)).split('\n', Qt::SkipEmptyParts);
  }

  QByteArray package;
  std::string md5, publicKey;
  QString started, runtime;
  // Declared before the window, so that even without TearDown() the window would be destroyed
  // first.
  std::unique_ptr<Translators> translators;
  std::unique_ptr<MainWindow> window;
};

TEST_F(UpgradeRoad, TheWholeRoadStartsTheUpgradeProgramFromAPrivateFolderAndClosesTheWindow) {
  // Twenty pieces give the bar steps to show between 0 and 100.
  serve("4.52.0", md5, "pkg.sig", 20);
  makeWindow("english");
  apptest::onNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Check for updates");
    EXPECT_EQ(dialog->findChild<QLabel*>("label_detectResult")->text(),
              "New version discovered: 4.52.0 , the current version is: 4.51.1\n\nUpdate content: \nFaster scans\n");
    dialog->findChild<QPushButton*>("pbtn_upgrade")->click();
  });
  // Shared with the handler's connection, so the values can still be read after the dialog is
  // gone.
  auto progress = std::make_shared<QList<int>>();
  // The second dialog is only watched: it closes by itself once the worker has finished.
  apptest::onNextModal([progress](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Downloading installation package...");
    QObject::connect(dialog->findChild<QProgressBar*>("progressBar"), &QProgressBar::valueChanged,
                     [progress](int value) { *progress << value; });
  });
  triggerUpdate();
  ASSERT_TRUE(apptest::modalsAnswered(60000));

  const QString pkg = configFolder() + "4.52.0.zip";
  const QStringList record = waitForStart();
  // One path, five arguments, the working folder and its mode make eight; the fixed indexes below
  // rely on it.
  ASSERT_EQ(record.size(), 8) << record.join('|').toStdString();
  const QString folder = record[6];
  EXPECT_TRUE(folder.startsWith(runtime + "/DornellScan-upgrade-")) << folder.toStdString();
  EXPECT_EQ(record[0], folder + "/KxUpgradeApp") << "the copy runs, not the original";
  EXPECT_EQ(record.mid(1, 5), (QStringList{"-appName=Scanner", "-oemName=Dornell", "-pkgpath=" + pkg,
                                           "-type=upgrade", "-language=english"}));
  // The mode of the private folder: no access for anyone but the owner.
  EXPECT_EQ(record[7], "700");
  EXPECT_EQ(readFile(pkg), package);
  EXPECT_FALSE(window->isVisible()) << "closed, and without a question";
  ASSERT_FALSE(progress->isEmpty());
  EXPECT_EQ(progress->last(), 100);
  EXPECT_GT(progress->size(), 2) << "the bar moved as the package came";
  EXPECT_EQ(packageRequests(), 2) << "the package and its signature";

  // Asked again: the package already there is started without a download.
  QFile::remove(started);
  // The first round closed the window, which only hid it; the same object is used again.
  window->show();
  // One handler is enough this time, since no download dialog should appear.
  askForTheUpgrade();
  triggerUpdate();
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  EXPECT_EQ(waitForStart().mid(1, 5).join(' '),
            "-appName=Scanner -oemName=Dornell -pkgpath=" + pkg + " -type=upgrade -language=english");
  // Still the two requests of the first round, so nothing was fetched again.
  EXPECT_EQ(packageRequests(), 2);
}

// Nothing the edition's key does not vouch for is ever started, and a
// version text that is not a plain name is refused before any download.
TEST_F(UpgradeRoad, NothingUnverifiedIsStarted) {
  makeWindow("english");
  // Each row spoils one condition and states how far the road then gets: whether the button shows,
  // whether anything is downloaded and which message ends it.
  const struct {
    const char* what;
    std::string version, digest;
    QString signature;
    bool withKey;
    bool offered;  // the upgrade button shows
    bool downloads;
    const char* title;
    const char* message;  // nullptr: the road ends silently
  } rows[] = {
      {"signed by another key", "4.52.0", md5, "other.sig", true, true, true, "error",
       "The installation package could not be verified; it was not started."},
      {"no signature", "4.52.0", md5, "", true, true, true, "error",
       "The installation package could not be verified; it was not started."},
      {"wrong MD5", "4.52.0", std::string(32, '0'), "pkg.sig", true, true, true, nullptr, nullptr},
      // Read as a version, "../x" is 0.0.0, never newer: it is not even offered.
      {"version naming a path", "../x", md5, "pkg.sig", true, false, false, nullptr, nullptr},
      {"newer version naming a path", "9.0/../../x", md5, "pkg.sig", true, true, false, "Prompt",
       "No other version is available"},
      {"no key in the edition", "4.52.0", md5, "pkg.sig", false, true, false, "error",
       "The installation package could not be verified; it was not started."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const QString& name : packageFiles()) QFile::remove(configFolder() + name);
    // Written for every row, so that no row depends on the key the previous one left.
    setValue("UpgradePublicKey", row.withKey ? publicKey : "");
    serve(row.version, row.digest, row.signature);
    // The request log grows from row to row, so only the difference tells whether this one
    // downloaded.
    const int before = packageRequests();
    if (row.offered)
      askForTheUpgrade();
    else
      apptest::onNextModal([](QWidget* dialog) {
        // With nothing offered the button is hidden, and the test has to close the dialog itself
        // for the update action to return.
        EXPECT_FALSE(dialog->findChild<QPushButton*>("pbtn_upgrade")->isVisible());
        dialog->close();
      });
    // The handlers are registered in order of appearance: version dialog, download, message. This
    // one does nothing, as the download dialog ends without help.
    if (row.downloads) apptest::onNextModal([](QWidget*) {}, 60000);
    if (row.message) apptest::answerNextMessageBox(row.title, row.message, QMessageBox::Ok, 60000);
    triggerUpdate();
    ASSERT_TRUE(apptest::modalsAnswered(60000));
    EXPECT_EQ(packageRequests() > before, row.downloads);
    EXPECT_FALSE(QFileInfo::exists(started));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QDir(runtime).isEmpty()) << "no private folder was made";
  }
  // An empty list: nothing to offer.
  reply("/api/ver", R"({"code":1,"data":[]})");
  // An empty list leads straight to the message, with no version dialog before it.
  apptest::answerNextMessageBox("Prompt", "No other version is available", QMessageBox::Ok);
  triggerUpdate();
  EXPECT_TRUE(apptest::modalsAnswered());
}

// A server slow to give the list leaves the window painting meanwhile.
TEST_F(UpgradeRoad, AStalledVersionListLeavesTheWindowPainting) {
  makeWindow("english");
  reply("/api/ver", R"({"code":1,"data":[]})", R"("stall": 3)");
  qint64 longest = 0;
  QElapsedTimer sinceLast, waited;
  QTimer probe;
  // restart() returns the milliseconds since the previous tick, so longest keeps the widest gap. A
  // free event loop ticks about every 10 ms; one blocked for the whole stall would show a gap near
  // 3000, well over the limit of 1000.
  QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, sinceLast.restart()); });
  sinceLast.start();
  probe.start(10);
  waited.start();
  apptest::answerNextMessageBox("Prompt", "No other version is available", QMessageBox::Ok, 60000);
  triggerUpdate();
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  // Guards the check below: an answer that came at once would prove nothing about waiting.
  EXPECT_GE(waited.elapsed(), 2500) << "the server's answer was awaited";
  EXPECT_LT(longest, 1000) << "the event loop stood still for " << longest << " ms";
}

// Stop in the middle of the download: the dialog closes, the partial file
// goes and nothing starts. (Both languages: the dialogs' pictures are taken here.)
class StopDownload : public UpgradeRoad, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopDownload, StopMidDownloadLeavesNoFileAndStartsNothing) {
  const QString language = GetParam();
  // Two hundred pieces stretch the download, so that there is time to press stop between 10 and
  // 100 percent.
  serve("4.52.0", md5, "pkg.sig", 200);
  makeWindow(language);
  askForTheUpgrade(language);
  // Stays -1 if stop is not pressed, which the lower bound below then reports.
  auto stoppedAt = std::make_shared<int>(-1);
  apptest::onNextModal([language, stoppedAt](QWidget* dialog) {
    auto* bar = dialog->findChild<QProgressBar*>("progressBar");
    // Waiting inside the handler would hold up the queued progress signals, so a timer looks at
    // the bar instead. As the dialog's child it goes away with the dialog.
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [=] {
      if (bar->value() < 10) return;
      // Ends the polling before the click, so that a later tick cannot press the button again.
      poll->stop();
      writeScreenshot(dialog, "update_progress", language);
      *stoppedAt = bar->value();
      dialog->findChild<QPushButton*>("pushButton")->click();
    });
    poll->start(10);
  }, 60000);
  triggerUpdate();
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  EXPECT_GE(*stoppedAt, 10);
  EXPECT_LT(*stoppedAt, 100) << "stopped before the end";
  // The pattern 4.52.0* also matches partial files and the signature, so none of them may remain.
  EXPECT_EQ(packageFiles(), QStringList{}) << "the partial file is gone";
  EXPECT_FALSE(QFileInfo::exists(started));
  EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Languages, StopDownload, ::testing::Values("english", "chinese"));

// The installed version against the newest offered, part by part.
TEST_F(UpgradeRoad, TheDialogComparesVersionsPartByPart) {
  const Translators english("english");
  VersionDll versionDll;
  const struct {
    const char *installed, *offered, *description;
    bool offer;
    const char* label;
  } rows[] = {
      {"4.51.1", "4.51.1.0", "", true, "New version discovered: 4.51.1.0 , the current version is: 4.51.1"},
      {"4.51.2", "4.51.10", "fixes", true,
       "New version discovered: 4.51.10 , the current version is: 4.51.2\n\nUpdate content: \nfixes\n"},
      {"4.51.10", "4.51.9", "older", false, "Currently the latest version! The version number is: 4.51.10"},
      {"4.51.1", "4.51.1", "", false, "Currently the latest version! The version number is: 4.51.1"},
  };
  for (const auto& row : rows) {
    // Set before the dialog is built, because its constructor reads the installed version.
    setValue("AppVersion", row.installed);
    KxVersionInfo entry{};
    // The cast only satisfies the field's type; the dialog reads the texts and does not write to
    // them.
    entry.version = const_cast<char*>(row.offered);
    entry.desc = const_cast<char*>(row.description);
    Dialog_upgrade dialog(&versionDll, &entry);
    // isVisible() is false for any child of a hidden dialog, so the dialog must be shown before
    // the button is checked.
    dialog.show();
    EXPECT_EQ(dialog.findChild<QPushButton*>("pbtn_upgrade")->isVisible(), row.offer) << row.offered;
    EXPECT_EQ(dialog.findChild<QLabel*>("label_detectResult")->text(), row.label);
    // Showing the dialog alone chooses nothing; the text is filled in when the button is pressed.
    EXPECT_EQ(dialog.getVersionNum(), "");
  }
}

}  // namespace
