// The main window's view commands (tool bar, status bar, strip, colour information, zoom) and the tool bar's scheme list.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QStatusBar>
#include <QToolBar>

#include "config/app_config.h"
#include "dialogs/Dialog_AquireInto.h"
#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"
#include "views/KxImgView.h"
#include "views/Widget_StatusBar.h"

void MainWindow::on_act_toolBar_triggered(bool checked) {
  ui->toolBar->setVisible(checked);
  m_statusBar->setStatusText(checked ? tr("toolBar displayed") : tr("toolBar hidden"), false);
}

void MainWindow::on_act_statusBar_triggered(bool checked) {
  ui->statusBar->setVisible(checked);
  m_statusBar->setStatusText(checked ? tr("statusBar displayed") : tr("statusBar hidden"), false);
}

void MainWindow::on_act_thumbnailBar_triggered(bool checked) {
  ui->dockWidget->setVisible(checked);
  m_statusBar->setStatusText(checked ? tr("thumbnailBar enabled") : tr("thumbnailBar hidden"),
                             false);
}

void MainWindow::on_act_colorInfo_triggered(bool checked) {
  m_view->setColorInfo(checked);
  m_statusBar->setStatusText(checked ? tr("colorInfo enabled") : tr("colorInfo disenabled"), false);
}

void MainWindow::on_act_zoomIn_triggered() { m_view->zoomIn(); }

void MainWindow::on_act_zoomOut_triggered() { m_view->zoomOut(); }

void MainWindow::on_act_fitWindowSize_triggered() { m_view->fitWindowSize(); }

void MainWindow::on_act_fitWindowWidth_triggered() { m_view->fitWindowWidth(); }

void MainWindow::on_act_realSize_triggered() { m_view->realSize(); }

// Consumable status has no work of its own.
void MainWindow::on_act_consume_triggered() {}

void MainWindow::fillSchemeList() {
  m_acquireIntoCfg->addItem(tr("default scheme"));
  addSchemeNames();
  connect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this,
          &MainWindow::on_m_acquireIntoCfg_changed);
}

void MainWindow::addSchemeNames() {
  const QStringList names =
      getConfigString("aquire", "cfgNameList", QString()).split(QLatin1Char(','));
  // An empty name (also the whole of an empty list) leaves only the default.
  if (names.contains(QString())) {
    m_acquireIntoCfg->setCurrentIndex(0);
    return;
  }
  m_acquireIntoCfg->addItems(names);
  const int current = m_acquireIntoCfg->findText(
      getConfigString("aquire", "currentKeyName", QStringLiteral("aquire")), Qt::MatchExactly);
  if (current >= 0) m_acquireIntoCfg->setCurrentIndex(current);
}

// The list is connected again before it is filled, so the scheme that
// becomes current is stored as the current one.
void MainWindow::on_reloadAcquireIntoCfg() {
  disconnect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this,
             &MainWindow::on_m_acquireIntoCfg_changed);
  m_acquireIntoCfg->clear();
  m_acquireIntoCfg->addItem(tr("default scheme"));
  connect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this,
          &MainWindow::on_m_acquireIntoCfg_changed);
  addSchemeNames();
}

void MainWindow::on_m_acquireIntoCfg_changed(const QString& name) {
  Dialog_AquireInto dialog(-1, this);
  dialog.setCurrentScheme(name);
}
