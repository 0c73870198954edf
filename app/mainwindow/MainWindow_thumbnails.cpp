// The main window's thumbnail strip: its place in the left dock and its settings.
#include <QVBoxLayout>

#include "mainwindow/MainWindow.h"
#include "thumbnails/KxImgThumb.h"
#include "ui_MainWindow.h"
#include "views/Widget_StatusBar.h"
#include "views/scroll_pictures.h"

// Builds the thumbnail strip inside the left dock and keeps the window in step with it: both of
// its connected signals end in updateCommandStates, which reads the strip again. The connections
// come last, so signals emitted during the set-up do not reach the slots.
void MainWindow::addThumbnails() {
  m_thumb = new KxImgThumb(ui->dockWidgetContents);
  m_thumb->setObjectName(QStringLiteral("m_thumb"));
  auto* layout = new QVBoxLayout(ui->dockWidgetContents);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_thumb);
  const QImage defaultItem(QStringLiteral(":images/image_rsc/scroll/defItemImage.png"));
  m_thumb->setDefaultItemImage(&defaultItem);
  m_thumb->setLayoutType(1);
  m_thumb->setItemSize(120);
  m_thumb->setScrollSize(16);
  m_thumb->setScrollSliderMinSize(20);
  m_thumb->setItemTextHeight(0);
  setScrollPictures(*m_thumb);
  connect(m_thumb, &KxImgThumb::itemCountChanged, this, &MainWindow::on_itemCountChanged);
  connect(m_thumb, &KxImgThumb::itemSelectingChanged, this, &MainWindow::on_itemSelectingChanged);
}

// The status bar gets the count from the signal, while windowState asks the strip itself.
void MainWindow::on_itemCountChanged(int count) {
  m_statusBar->setPageInfo(count, m_currentIndex);
  updateCommandStates();
}

void MainWindow::on_itemSelectingChanged() { updateCommandStates(); }
