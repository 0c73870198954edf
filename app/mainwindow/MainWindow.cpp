// The main window's construction, closing, destruction and crash callback.
#include "mainwindow/MainWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <climits>

#include "KxBase.h"
#include "config/app_config.h"
#include "edition.h"
#include "mainwindow/KxLineEdit.h"
#include "mainwindow/close_decision.h"
#include "scanning/DeviceUser.h"
#include "scanning/DeviceUserMgr.h"
#include "startup/crash_files.h"
#include "startup/housekeeping.h"
#include "views/Dialog_FullScreen.h"
#include "ui_MainWindow.h"
#include "thumbnails/KxImgThumb.h"
#include "views/KxImgView.h"
#include "views/Widget_StatusBar.h"
#include "views/scroll_pictures.h"

namespace {

// Assembles the main window from its form and the parts added in code, and decides what closing it
// and crashing do. The constructor runs its steps in order, each leaving its part in a member that
// later steps and slots use without testing it. Closing gathers the window's state, lets closeStep
// pick a CloseStep, and acts on it, with the clean-up only once nothing can refuse any more. The
// destructor first cuts the signals that would reach a half-destroyed window, then ends the
// full-screen view and the device.
QString baseFolder(int (*get)(char*, unsigned int)) {
  char folder[PATH_MAX] = "";
  // Any code but KXBASE_ERR_OK gives an empty string. Otherwise the path is converted from the
  // local code page to UTF-8, the encoding fromStdString reads.
  if (get(folder, sizeof folder) != KXBASE_ERR_OK) return {};
  return QString::fromStdString(localToUtf8(folder));
}

}  // namespace

// The order of the add calls matters: the status panel comes before the viewer, whose signals
// write to it, and before the first status text. The command states are brought up to date only
// after the scanning, auto-save and side panel steps.
MainWindow::MainWindow(const QString& language, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()), m_language(language) {
  ui->setupUi(this);

  prepareCrashFiles();
  // Registered this early so that a crash in the rest of the construction is caught as well.
  KxBase_RegisterCrashFunc(&MainWindow::crashFunc, this);

  removeOldLogs(baseFolder(KxBase_GetLogFilePath));
  removeConfigExecutables(baseFolder(KxBase_GetConfigPath));

  setWindowIcon(QIcon(QStringLiteral(":images/image_rsc/logo/Dornell_logo.ico")));
  setWindowTitle(tr("DornellScan"));
  m_oemName = QString::fromUtf8(kx::edition::brand_word);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(230, 230, 230));
  setPalette(background);
  setAutoFillBackground(true);
  const QScreen* screen = this->screen();
  // Both sides must be larger: a 1920 by 1080 screen gets the 950 by 720 window, while 1280 by 800
  // keeps the form's size because of its height.
  if (screen && screen->geometry().width() > 1200 && screen->geometry().height() > 900)
    resize(950, 720);

  ui->act_clearRoller->setVisible(false);
  ui->actionact_update->setVisible(false);
  ui->act_feedback->setVisible(false);
  addToolBarItems();
  addLanguageMenu();
  ui->centralwidget->setMinimumWidth(160);
  ui->dockWidget->setMinimumWidth(200);
  resizeDocks({ui->dockWidget}, {200}, Qt::Horizontal);
  // An empty layout gives the empty title a size of nothing; a bare widget's
  // would be invalid and make the dock's height negative.
  auto* noTitle = new QWidget(ui->dockWidget);
  auto* noTitleLayout = new QHBoxLayout(noTitle);
  noTitleLayout->setContentsMargins(0, 0, 0, 0);
  noTitle->hide();
  ui->dockWidget->setTitleBarWidget(noTitle);
  addPageEdit();
  addStatusPanel();
  addViewer();
  addThumbnails();
  addThumbMenu();
  connectListCommands();
  ui->act_consume->setVisible(false);
  m_statusBar->setStatusText(tr("Please go to 'Menu Bar ->Scan' to select a device"), false);
  initScanning();

  ui->act_autoSave->setChecked(getConfigBool("save", "autoSave", false));
  // setChecked does not emit triggered, so the action's slot does not run and the member has to be
  // set here.
  m_autoSave = ui->act_autoSave->isChecked();
  ui->act_autoSave->setText(tr("auto save"));
  ui->act_autoSave->setToolTip(
      tr("when switching pictures, save the edited pictures directly without reminding"));

  addSidePanel();
  updateCommandStates();

  m_adminCredential = loadAdminCredential();

  // A dump an earlier run left goes out now that the update library is here.
  m_pendingCrashReport = std::make_unique<PendingCrashReport>(m_versionDll, m_oemName);
  KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "MainWindow: ready, language %s",
                   m_language.toUtf8().constData());
}

// The crash report's thread ends before the binding it uses (member order).
MainWindow::~MainWindow() {
  // The strip's removal of its items and the viewer's last scale at their
  // end report to nobody: the window is half gone by then.
  m_thumb->disconnect(this);
  m_view->disconnect(this);
  // m_fullScreen is a QPointer, which turns null when the view is deleted elsewhere, so this
  // either deletes a living view or does nothing.
  delete m_fullScreen;
  // The source closes (joining its transfer thread) before the intake state goes.
  if (m_devUser) disconnect(m_devUser.get(), nullptr, this, nullptr);
  // Left to the automatic destruction, m_intake would go first, as it is declared after m_devUser
  // and members end in reverse order.
  m_devUser.reset();
}

void MainWindow::addLanguageMenu() {
  m_languageMenu = new QMenu(tr("menu_language"), this);
  m_languageMenu->setObjectName(QStringLiteral("menu_language"));
  auto* chinese = m_languageMenu->addAction(tr("act_simpCN"));
  chinese->setObjectName(QStringLiteral("act_simpCN"));
  auto* english = m_languageMenu->addAction(tr("act_English"));
  english->setObjectName(QStringLiteral("act_English"));
  // The two actions are not in an exclusive group, so choosing one does not untick the other by
  // itself. At the start, any language but "english" ticks Chinese.
  for (QAction* action : {chinese, english}) action->setCheckable(true);
  (m_language == QLatin1String("english") ? english : chinese)->setChecked(true);
  // Connected by hand: setupUi makes its connections by name when it runs, and these actions did
  // not exist then.
  connect(chinese, &QAction::triggered, this, &MainWindow::on_act_simpCN_triggered);
  connect(english, &QAction::triggered, this, &MainWindow::on_act_English_triggered);
  ui->menu_info->addMenu(m_languageMenu);
}

void MainWindow::addPageEdit() {
  m_pageEdit = new KxLineEdit(this);
  m_pageEdit->setObjectName(QStringLiteral("m_pageEdit"));
  // Limits typing to digits, commas and hyphens. A text such as "3/12" can still be shown, because
  // setText is not held back by the validator.
  m_pageEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,-]+$")), m_pageEdit));
  m_pageEdit->setFixedWidth(100);
  m_pageEdit->setAlignment(Qt::AlignCenter);
  // Shown only while a page of a multi-page file is current.
  m_pageEditAction = ui->toolBar->insertWidget(ui->act_nextPage, m_pageEdit);
  // A widget in a tool bar is shown and hidden through the action that insertWidget returned, not
  // through the widget, which is why that action is kept.
  m_pageEditAction->setVisible(false);
  ui->toolBar->setStyleSheet(QStringLiteral("QToolBar::item{border: 0px}"));
}

void MainWindow::addStatusPanel() {
  m_statusBar = new Widget_StatusBar(ui->act_zoomIn, ui->act_zoomOut, ui->statusBar);
  // The stretch of 1 gives the panel the whole width of the status bar.
  ui->statusBar->addWidget(m_statusBar, 1);
  ui->statusBar->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
  ui->statusBar->setSizeGripEnabled(false);
}

void MainWindow::addViewer() {
  m_view = new KxImgView(ui->centralwidget);
  m_view->setObjectName(QStringLiteral("m_view"));
  ui->verticalLayout->addWidget(m_view);
  // The two slots use m_statusBar without a test, so the panel must exist before these
  // connections.
  connect(m_view, &KxImgView::scaleChanged, this, &MainWindow::on_viewerScale);
  connect(m_view, &KxImgView::mousePos, this, &MainWindow::on_viewerMousePos);
  m_view->setScrollEnabled(true);
  m_view->setScrollSize(16);
  m_view->setScrollSliderMinSize(20);
  setScrollPictures(*m_view);
}

void MainWindow::on_viewerScale(double scale) { m_statusBar->setZoom(scale); }

void MainWindow::on_viewerMousePos(int x, int y) { m_statusBar->setMousePos(x, y); }

// An edited page settles it at once. Otherwise the list is searched for a file whose path begins
// with the cache folder, which closing would delete; a name that cannot be read, with a code other
// than 0, is passed over.
bool MainWindow::hasUnsavedPictures() const {
  if (m_modified) return true;
  const QString cache = getCachePath();
  int count = 0;
  m_thumb->getItemCount(&count);
  for (int i = 0; i < count; ++i) {
    QString name;
    if (m_thumb->getItemFileName(i, &name) == 0 && name.startsWith(cache, Qt::CaseSensitive)) return true;
  }
  return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The answers that are not handled below fall through to the clean-up and the accepted close.
  const CloseStep step = closeStep(m_canClose, m_scanning, m_askOnClose, hasUnsavedPictures());
  if (step == CloseStep::Refuse) {
    event->ignore();
    return;
  }
  if (step == CloseStep::WarnScanning) {
    // Brings the question back after a close that was meant to go without one, so that the next
    // attempt, once the scan is over, does not close silently.
    m_askOnClose = true;
    QMessageBox::warning(this, tr("Warning"), tr("Device is Running!\nPlease finish scanning first."));
    event->ignore();
    return;
  }
  if (step == CloseStep::AskUnsaved || step == CloseStep::AskSure) {
    const QMessageBox::StandardButton answer =
        step == CloseStep::AskUnsaved
            ? QMessageBox::question(
                  this, tr("Question"),
                  tr("There are pictures that have not been saved.\nAre you sure to close?"),
                  QMessageBox::Yes | QMessageBox::No)
            : QMessageBox::question(this, tr("tips"), tr("Are you sure to close?"),
                                    QMessageBox::Yes | QMessageBox::No);
    // Anything but Yes keeps the window open, including closing the question with Escape.
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  // Comes after the last point where the close can be refused; done earlier, it would delete the
  // cached pictures of a window that stays open. The folder goes only when it exists and
  // isRemovableCacheFolder agrees, because removeRecursively deletes everything beneath it.
  const QString cache = getCachePath();
  if (QFileInfo(cache).isDir() && isRemovableCacheFolder(cache)) QDir(cache).removeRecursively();
  m_versionDll.PostUserCloseInfo("Scanner", m_oemName.toUtf8().constData());
  event->accept();
}

// Goes through close(), so leaving by the menu passes the same checks and questions in closeEvent
// as the title bar's button.
void MainWindow::on_act_exit_triggered() { close(); }

// Static, because the base library takes a plain function pointer. The window handed over at
// registration is not used, so no widget is touched inside the crash handler.
void MainWindow::crashFunc(void* faultAddress, void* /*param*/) {
  writeCrashFiles(faultAddress);
}
