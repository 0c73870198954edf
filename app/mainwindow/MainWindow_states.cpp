// The main window's command states: the state the rule reads, the rule applied, and the tool bar and context menu additions.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>

#include "mainwindow/KxLineEdit.h"
#include "mainwindow/MainWindow.h"
#include "scanning/DeviceUser.h"
#include "ui_MainWindow.h"
#include "thumbnails/KxImgThumb.h"
#include "views/KxImgView.h"

// Gathers what the command rule needs into one snapshot, taken afresh from the members, the strip
// and the view at each call. updateCommandStates passes it to commandStates and applies the
// answers to actions, menus and widgets, most of them looked up by object name. The names set in
// addToolBarItems and addThumbMenu are what such a lookup matches, so renaming an object cuts it
// off from its rule.
WindowState MainWindow::windowState() const {
  WindowState state;
  state.scanning = m_scanning;
  m_thumb->getItemCount(&state.thumbCount);
  state.currentIndex = m_currentIndex;
  // Stops at the first selected item: if the third of 200 is selected, three calls are enough.
  for (int i = 0; i < state.thumbCount && !state.anySelected; ++i)
    m_thumb->getItemSelecting(i, &state.anySelected);
  state.pageCount = m_pageCount;
  state.currentPage = m_currentPage;
  KxImage image = nullptr;
  state.imageShown = m_view->getImage(&image) == 0 && image != nullptr;
  state.admin = m_admin;
  state.sourceOpen = m_devUser != nullptr;
  state.sideBarPreview = m_sideBarPreview;
  return state;
}

void MainWindow::updateCommandStates() {
  // The order of the branches matters. m_acquireIntoCfg is a combo box, so without its own branch
  // it would reach the last one and be hidden instead of disabled.
  for (const CommandState& command : commandStates(windowState())) {
    const QString& name = command.name;
    if (name == QLatin1String("m_pageEdit")) {
      m_pageEditAction->setVisible(command.on);
    } else if (name == QLatin1String("m_acquireIntoCfg")) {
      m_acquireIntoCfg->setEnabled(command.on && isCommandBuilt(name));
    } else if (name == QLatin1String("thumbDrops")) {
      m_thumb->setAcceptDrops(command.on);
    } else if (name.startsWith(QLatin1String("menu_"))) {
      // The result is used without a null test, so a "menu_" name in the rule needs a QMenu of
      // that name in the window.
      findChild<QMenu*>(name)->menuAction()->setEnabled(command.on);
    } else if (auto* action = findChild<QAction*>(name)) {
      action->setEnabled(command.on && isCommandBuilt(name));
    } else if (auto* part = findChild<QWidget*>(name)) {
      part->setVisible(command.on);  // the side panel and its button, once they exist
    }
  }
  // The page index counts from 0: index 0 of 3 pages shows as "1/3".
  m_pageEdit->setText(QStringLiteral("%1/%2").arg(m_currentPage + 1).arg(m_pageCount));
}

// value(2) is the separator, so the new action lands right after the first two. On a shorter tool
// bar value(2) is null and the action is appended.
void MainWindow::addToolBarItems() {
  m_acquireInto2 = new QAction(QIcon(QStringLiteral(":/images/image_rsc/actions/scanInto.png")),
                               tr("act_acquireInto"), this);
  m_acquireInto2->setObjectName(QStringLiteral("act_acquireInto2"));
  // The form's tool bar starts with the settings and scan actions and a separator.
  ui->toolBar->insertAction(ui->toolBar->actions().value(2), m_acquireInto2);
  m_acquireIntoCfg = new QComboBox(this);
  m_acquireIntoCfg->setObjectName(QStringLiteral("m_acquireIntoCfg"));
  // At least 150 wide, and as wide as its longest scheme name, so no name is cut.
  m_acquireIntoCfg->setMinimumWidth(150);
  m_acquireIntoCfg->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ui->toolBar->insertWidget(ui->act_fitWindowWidth, m_acquireIntoCfg);
  fillSchemeList();
}

void MainWindow::addThumbMenu() {
  m_thumbGrid = new QAction(tr("Grid"), this);
  m_thumbGrid->setObjectName(QStringLiteral("act_thumbGrid"));
  m_thumbGrid->setCheckable(true);
  m_moveTo = new QAction(tr("Move To..."), this);
  m_moveTo->setObjectName(QStringLiteral("act_moveTo"));

  m_thumbMenu = new QMenu(this);
  m_thumbMenu->setObjectName(QStringLiteral("m_thumbMenu"));
  // These are the form's own actions, not copies, so a state set by updateCommandStates shows here
  // as well.
  m_thumbMenu->addActions({ui->act_deleteFile, ui->act_closeFile, ui->act_closeAll, ui->act_Export});
  m_thumbMenu->addSeparator();
  m_thumbMenu->addAction(m_moveTo);
  QMenu* insert = m_thumbMenu->addMenu(tr("Insert files"));
  insert->setObjectName(QStringLiteral("m_insertMenu"));
  insert->addActions({ui->act_insert, ui->act_insertFromScanner});
  m_thumbMenu->addSeparator();
  m_thumbMenu->addAction(m_thumbGrid);
}
