// The main window's image list and page commands: the current thumbnail and its shown page, moving between thumbnails and pages, opening, inserting, moving, sorting, closing and deleting files, full screen.
#include <QAction>
#include <QCursor>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

#include "dialogs/Dialog_MoveTo.h"
#include "dialogs/Dialog_OpenImageIndex.h"
#include "mainwindow/KxLineEdit.h"
#include "mainwindow/MainWindow.h"
#include "thumbnails/KxImgThumb.h"
#include "ui_MainWindow.h"
#include "views/Dialog_FullScreen.h"
#include "views/KxImgView.h"
#include "views/Widget_StatusBar.h"
#include "views/image_pages.h"

namespace {

const char* const kImageFilter = "(*.jpg *.jpeg *.png *.bmp *.ppm *.pgm *.pbm *.pdf *.tif *.tiff *.ofd *.gif)";

// Depth for the status bar. A type without a case of its own counts as 32 bits.
int bitsPerPixel(uint32_t type) {
  switch (type) {
    case KXBASE_IMGTYPE_BINARY: return 1;
    case KXBASE_IMGTYPE_GRAY: return 8;
    case KXBASE_IMGTYPE_BGR:
    case KXBASE_IMGTYPE_RGB: return 24;
    default: return 32;
  }
}

}  // namespace

// The thumbnail list, view, page field and both actions must exist before this runs. It should run
// once, since a second call would make each slot run twice per signal.
void MainWindow::connectListCommands() {
  connect(m_thumb, &KxImgThumb::keyDeleteDown, this, &MainWindow::on_keyDeleteDown);
  connect(m_thumb, &KxImgThumb::currItemChanged, this, &MainWindow::on_currItemChanged);
  connect(m_thumb, &KxImgThumb::itemDoubleClicked, this, &MainWindow::on_itemDoubleClicked);
  // qOverload picks the signal that carries an index; the name is shared with the widget event
  // handler of the same name.
  connect(m_thumb, qOverload<int>(&KxImgThumb::contextMenuEvent), this, &MainWindow::on_thumbContextMenu);
  connect(m_thumb, &KxImgThumb::drop, this, &MainWindow::on_thumbDrop);
  connect(m_view, &KxImgView::drop, this, &MainWindow::on_viewerDrop);
  connect(m_view, &KxImgView::doubleClicked, this, &MainWindow::on_viewerDblClick);
  connect(m_pageEdit, &QLineEdit::editingFinished, this, &MainWindow::on_multiPageLineEditFinished);
  connect(m_thumbGrid, &QAction::triggered, this, &MainWindow::on_act_thumbGrid_triggered);
  connect(m_moveTo, &QAction::triggered, this, &MainWindow::on_act_moveTo_triggered);
}

int MainWindow::thumbCount() const {
  // Starts at 0, so a call that writes nothing reads as an empty list.
  int count = 0;
  m_thumb->getItemCount(&count);
  return count;
}

QString MainWindow::thumbFileName(int index) const {
  QString name;
  m_thumb->getItemFileName(index, &name);
  return name;
}

// Indexes come in ascending order, and a thumbnail whose state can't be read is left out. They
// hold only until the list changes, so callers turn them into names before moving or removing
// anything.
std::vector<int> MainWindow::selectedThumbs() const {
  std::vector<int> selected;
  for (int i = 0, count = thumbCount(); i < count; ++i) {
    bool selecting = false;
    if (m_thumb->getItemSelecting(i, &selecting) == 0 && selecting) selected.push_back(i);
  }
  return selected;
}

// Loads m_currentPage of m_currentFile, so both must be set first. Returns false when the page
// could not be loaded, after clearing the view.
bool MainWindow::showCurrentPage() {
  KxImage image = loadImagePage(m_currentFile, m_currentPage);
  if (image) {
    m_view->setImage(image);
    giveSidePanelThePage();
    // The loaded image belongs to this method and is released once the view and the side panel
    // have been given it. The return below merely compares the old pointer with null.
    KxBase_DestroyImage(image);
  } else {
    m_view->clearImage();
    m_statusBar->setMousePos(0, 0);
  }
  // The view now shows the page as it is in the file, or nothing.
  m_modified = false;
  updateImageInfo();
  updateCommandStates();
  return image != nullptr;
}

void MainWindow::updateImageInfo() {
  KxImage image = nullptr;
  KxImageInfo info{};
  // The order matters: each call fills what the next one reads. Any failure shows zeros instead of
  // the previous page's size.
  if (m_view->getImage(&image) == 0 && image && KxBase_GetImageInfo(image, &info) == 0)
    m_statusBar->setImageSize(int(info.width), int(info.height), bitsPerPixel(info.type));
  else
    m_statusBar->setImageSize(0, 0, 0);
}

void MainWindow::on_currItemChanged(int index) {
  const QString file = index == -1 ? QString() : thumbFileName(index);
  // Has to come before the members change, while m_currentFile still names the file being left.
  saveBeforeLeaving(file);
  if (index == -1) {
    m_currentFile.clear();
    m_currentIndex = -1;
    m_pageCount = 0;
    m_currentPage = -1;
    m_view->clearImage();
    m_statusBar->setMousePos(0, 0);
    m_modified = false;
  } else {
    m_currentIndex = index;
    const QString previous = m_currentFile;
    m_currentFile = file;
    // The same file can arrive with a new index, for example 3 instead of 2 after an insertion
    // ahead of it. Then just the index is updated; the shown page and its unsaved edits stay.
    if (file != previous) {
      m_pageCount = imagePageCount(file);
      m_currentPage = 0;
      // The user is asked only when the load failed and the file is really gone. A file that
      // exists but can't be read stays in the list with an empty view.
      if (!showCurrentPage() && !QFileInfo(file).isFile() &&
          QMessageBox::question(this, tr("Question"), tr("file lost, remove it?"),
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        m_thumb->removeItem(index, 0);
        m_schemeFiles.removeAll(file);
      }
    }
  }
  // Uses the members and a fresh count instead of the index parameter, which may be out of date
  // after the removal above.
  m_statusBar->setPageInfo(thumbCount(), m_currentIndex);
  updateImageInfo();
  updateCommandStates();
}

// Page commands: each does nothing without a current file of pages.
void MainWindow::showPage(int page) {
  // The page itself is not checked here: callers pass 0 to m_pageCount - 1.
  if (m_currentIndex == -1 || m_pageCount <= 0) return;
  m_currentPage = page;
  showCurrentPage();
}

void MainWindow::on_act_firstPage_triggered() {
  // With no current file m_currentPage is -1, so the call is made, and showPage() turns it away.
  if (m_currentPage != 0) showPage(0);
}

void MainWindow::on_act_lastPage_triggered() {
  // With no current file this compares -1 + 1 with a count of 0, so nothing happens. On page index
  // 4 of 5 it stops as well.
  if (m_currentPage + 1 != m_pageCount) showPage(m_pageCount - 1);
}

void MainWindow::on_act_nextPage_triggered() {
  if (m_currentPage != -1 && m_currentPage < m_pageCount - 1) showPage(m_currentPage + 1);
}

void MainWindow::on_act_previousPage_triggered() {
  if (m_currentPage > 0) showPage(m_currentPage - 1);
}

// A refused number is replaced by the current "page/count" when the states
// are applied.
void MainWindow::on_multiPageLineEditFinished() {
  bool number = false;
  const int page = m_pageEdit->text().toInt(&number);
  // The field counts from 1: typing 3 shows page index 2. An untouched "3/5" isn't a number, so
  // leaving the field, which also ends editing, loads nothing.
  if (number && page >= 1 && page <= m_pageCount) showPage(page - 1);
  updateCommandStates();
}

void MainWindow::on_act_first_triggered() {
  // The thumbnail commands just move the list's current item. File, page and status follow in
  // on_currItemChanged, through the list's signal.
  if (thumbCount() > 0 && m_currentIndex != 0) m_thumb->setCurrentItem(0);
}

void MainWindow::on_act_last_triggered() {
  const int count = thumbCount();
  if (count > 0 && m_currentIndex + 1 != count) m_thumb->setCurrentItem(count - 1);
}

void MainWindow::on_act_next_triggered() {
  const int count = thumbCount();
  // Without a current thumbnail, next and previous both go to the first one. Otherwise they stop
  // at the ends: with three thumbnails, index 2 has no next.
  if (count > 0 && (m_currentIndex == -1 || m_currentIndex < count - 1))
    m_thumb->setCurrentItem(m_currentIndex == -1 ? 0 : m_currentIndex + 1);
}

void MainWindow::on_act_previous_triggered() {
  if (thumbCount() > 0 && (m_currentIndex == -1 || m_currentIndex > 0))
    m_thumb->setCurrentItem(m_currentIndex == -1 ? 0 : m_currentIndex - 1);
}

void MainWindow::on_act_openPageNum_triggered() {
  const int count = thumbCount();
  if (count <= 0) return;
  Dialog_OpenImageIndex dialog(count, m_currentIndex == -1 ? 0 : m_currentIndex, this);
  if (dialog.exec() == QDialog::Accepted) m_thumb->setCurrentItem(dialog.getPageIndex());
}

void MainWindow::on_act_moveTo_triggered() {
  Dialog_MoveTo dialog(thumbCount(), m_currentIndex == -1 ? 0 : m_currentIndex, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QStringList names;
  // The move is given names, as positions shift while items are moved.
  for (int index : selectedThumbs()) names << thumbFileName(index);
  m_thumb->moveItemsTo(names, dialog.getMoveToIndex());
}

void MainWindow::on_act_sortPages_triggered() {
  // Ignored during a scan, as are opening, inserting, closing and deleting.
  if (!m_scanning) m_thumb->sortPages();
}

void MainWindow::on_act_open_triggered() {
  if (m_scanning) return;
  const QStringList files = QFileDialog::getOpenFileNames(this, tr("Open images"), QString(),
                                                          QString::fromLatin1(kImageFilter));
  if (!files.isEmpty()) m_thumb->addItems(files, true);
}

void MainWindow::on_act_insert_triggered() {
  if (m_scanning) return;
  const QStringList files = QFileDialog::getOpenFileNames(this, tr("Insert images"), QString(),
                                                          QString::fromLatin1(kImageFilter));
  if (files.isEmpty()) return;
  // Without a current thumbnail there is no position to insert at, so the files are added as in
  // the open command.
  if (m_currentIndex == -1)
    m_thumb->addItems(files, true);
  else
    m_thumb->insertItems(files, m_currentIndex, true);
}

void MainWindow::on_thumbDrop(const QObject* source, const QStringList& files, int index) {
  // A drag that began in the list reorders it; inserting would list the same files a second time.
  // Files from elsewhere are inserted at the drop position.
  if (source == m_thumb)
    m_thumb->moveItems(files, index);
  else
    m_thumb->insertItems(files, index, true);
}

void MainWindow::on_viewerDrop(const QObject* source, const QStringList& files) {
  // Thumbnails dragged onto the view are ignored, as their files are in the list already.
  if (source != m_thumb) m_thumb->addItems(files, true);
}

void MainWindow::on_itemDoubleClicked(int) { on_act_open_triggered(); }

void MainWindow::on_viewerDblClick() { on_act_open_triggered(); }

void MainWindow::on_act_closeAll_triggered() {
  if (m_scanning) return;
  // Comes before the count test, so the path is forgotten even when the list is empty.
  m_lastSavePath.clear();
  if (thumbCount() == 0) return;
  // Asked while the current file and its edited page are still in place; the removal below takes
  // them away.
  askSaveModified(this);
  m_thumb->removeAllItems(0);
  m_schemeFiles.clear();
}

void MainWindow::on_act_closeFile_triggered() { removeSelectedThumbs(0); }

void MainWindow::on_act_deleteFile_triggered() { removeSelectedThumbs(2); }

// The key takes the deleting path, mode 2, and not the closing one, so the files are removed from
// disk once the user confirms.
void MainWindow::on_keyDeleteDown() { on_act_deleteFile_triggered(); }

// Mode 0 closes the selected thumbnails; mode 2 deletes their files too,
// after the user agreed.
void MainWindow::removeSelectedThumbs(int mode) {
  if (m_scanning) return;
  const std::vector<int> selected = selectedThumbs();
  if (selected.empty()) return;
  // Unsaved edits belong to the current thumbnail, so the question is needed only when that one is
  // among those going.
  if (std::find(selected.begin(), selected.end(), m_currentIndex) != selected.end()) askSaveModified(this);
  if (mode == 2 && QMessageBox::question(this, tr("tips"), tr("Are you sure to delete selected file?"),
                                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  QStringList names;
  for (int index : selected) names << thumbFileName(index);
  m_thumb->removeItems(selected, mode);
  // Keeps m_schemeFiles in step with the list. The names were collected before the removal made
  // the indexes stale.
  for (const QString& name : names) m_schemeFiles.removeAll(name);
}

void MainWindow::on_thumbContextMenu(int index) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "thumbnail menu index=%d", index);
  KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "show menu");
  // popup() returns at once, without waiting for a choice. The index is just logged; the close and
  // delete commands work on the selection.
  m_thumbMenu->popup(QCursor::pos());
}

void MainWindow::on_act_thumbGrid_triggered(bool checked) {
  m_thumb->setLayoutType(checked ? 2 : 1);
  // The grid gets a wider dock, 300 instead of 200, and going back to the other layout restores
  // 200.
  resizeDocks({ui->dockWidget}, {checked ? 300 : 200}, Qt::Horizontal);
}

void MainWindow::on_act_fullscreen_triggered() {
  const int count = thumbCount();
  if (count == 0 || m_currentIndex == -1 || m_currentPage == -1) return;
  QStringList names;
  for (int i = 0; i < count; ++i) names << thumbFileName(i);
  // Created without a parent, so nothing else deletes it and endFullScreen() has to. It gets a
  // list of names taken now, with the current thumbnail and page to start from.
  m_fullScreen = new Dialog_FullScreen(names, m_currentIndex, m_currentPage);
  connect(m_fullScreen, &Dialog_FullScreen::exitFullScreen, this, &MainWindow::endFullScreen);
  hide();
}

// Called from the view's own button or key, so it goes once control has
// left it.
void MainWindow::endFullScreen() {
  show();
  if (m_fullScreen) m_fullScreen->deleteLater();
}
