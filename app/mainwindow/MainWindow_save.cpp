// The main window's save commands: save in place or from the cache, save as, auto-save and the questions before leaving an edited page.
#include <QAction>
#include <QMessageBox>

#include "config/app_config.h"
#include "dialogs/Dialog_SaveAs.h"
#include "dialogs/Dialog_SaveMessageBox.h"
#include "mainwindow/MainWindow.h"
#include "thumbnails/KxImgThumb.h"
#include "ui_MainWindow.h"
#include "views/KxImgView.h"
#include "views/Widget_StatusBar.h"

namespace {

// Null stands for both a failed call and a view with no page, so callers need a single test.
KxImage shownImage(const KxImgView* view) {
  KxImage image = nullptr;
  return view->getImage(&image) == 0 ? image : nullptr;
}

}  // namespace

// A file of several pages does not count as edited here, even with m_modified set.
// on_act_save_triggered refuses such a file too, so the user is not asked about a save that would
// do nothing.
bool MainWindow::editedPageShown() const {
  return shownImage(m_view) && m_modified && m_currentIndex != -1 && m_pageCount == 1;
}

// The names are compared as exact text, so another spelling of the same path is not found. Both
// save commands use this to refuse a target that the strip already lists.
bool MainWindow::thumbHoldsFile(const QString& fileName) const {
  for (int i = 0, count = thumbCount(); i < count; ++i)
    if (thumbFileName(i) == fileName) return true;
  return false;
}

void MainWindow::showSaveFailure(int code) {
  const QString text = tr("save image doc failed: ") + errorCodeText(code);
  m_statusBar->setStatusText(text, true);
  QMessageBox::critical(this, tr("tips"), text);
}

// The folder of the current file decides the path: a file outside the cache is written back in
// place, a cached page goes to a chosen target. m_modified is cleared only after a successful
// write, so a cancelled, refused or failed save leaves the page marked as edited.
void MainWindow::on_act_save_triggered() {
  KxImage image = shownImage(m_view);
  if (!image || m_currentIndex == -1 || m_pageCount != 1) return;

  if (!m_currentFile.startsWith(getCachePath())) {
    // A file of the user's: written back in its own format.
    const int code = saveInPlace(image, toLocalStdString(m_currentFile));
    if (code != KXBASE_ERR_OK) {
      showSaveFailure(code);
      return;
    }
    // saveBeforeLeaving sets this flag just around its call, so this runs when the save is part of
    // a page change.
    if (m_autoSaving) m_thumb->clearMouseState();
    m_thumb->refreshItem(m_currentFile);
    m_modified = false;
    updateCommandStates();
    if (!m_autoSave) QMessageBox::information(this, tr("tips"), tr("save succeed"));
    return;
  }

  // A scanned page still in the cache: saved where the user says, or under
  // auto-save over its cache file.
  QString target = m_autoSave ? m_currentFile : m_lastSavePath;
  // Under auto-save the target is the cache file itself, so the OCR choice from the last dialog is
  // not applied to it.
  bool ocr = m_autoSave ? false : m_lastSaveParam.ocr;
  // Under auto-save the dialog is never shown. It is still built while no save path is remembered,
  // because its settings then supply the quality and compression values; once a path is
  // remembered, m_lastSaveParam is used as it stands.
  if (!(m_autoSave && !m_lastSavePath.isEmpty())) {
    Dialog_SaveAs dialog(0, this);
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    // An empty target gives -1 and keeps the dialog's own folder. For "/home/a/p.jpg" the last
    // slash is at 7, which gives "/home/a".
    if (slash > 0) dialog.setDirectory(target.left(slash));
    if (!m_autoSave) {
      if (dialog.exec() != QDialog::Accepted) return;
      // The path is remembered before anything is written, so after a failed save the next dialog
      // opens in the same folder.
      target = m_lastSavePath = dialog.getSaveFileName();
      ocr = m_lastSaveParam.ocr = dialog.isOcr();
    }
    const SaveParam chosen = dialog.getSaveParam();
    m_lastSaveParam.jpegQuality = chosen.jpegQuality;
    m_lastSaveParam.tiffCompBW = chosen.tiffCompBW;
    m_lastSaveParam.tiffCompClr = chosen.tiffCompClr;
    m_lastSaveParam.tiffQuality = chosen.tiffQuality;
  }
  // Auto-save skips this check, since its target is the current page's own file and would be found
  // in the strip.
  if (!m_autoSave && thumbHoldsFile(target)) {
    QMessageBox::information(this, tr("tips"), tr("find savePath in thumbnail"));
    return;
  }
  const KxImgFmtSaveInfo info = saveInfoFor(image, m_lastSaveParam);
  const int code = saveImageOrOcr(image, &info, ocr, toLocalStdString(target));
  if (code != KXBASE_ERR_OK) {
    showSaveFailure(code);
    return;
  }
  m_modified = false;
  if (m_autoSave) {
    m_thumb->refreshItem(m_currentIndex);
    updateCommandStates();
    return;
  }
  // The thumbnail stands for the saved file now; the cache file stays until
  // the cache is cleared.
  m_thumb->setItemFileName(m_currentIndex, target, false);
  // From here on a target outside the cache takes the in-place branch at the next save, without a
  // dialog.
  m_currentFile = target;
  updateCommandStates();
  QMessageBox::information(this, tr("tips"), tr("save succeed"));
}

// Writes a copy only: m_currentFile, m_modified and the thumbnail stay as they are, so an edited
// page is still asked about afterwards. The dialog's choices are not remembered for the save
// command.
void MainWindow::on_act_saveAs_triggered() {
  KxImage image = shownImage(m_view);
  if (!image) return;
  Dialog_SaveAs dialog(1, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString target = dialog.getSaveFileName();
  if (thumbHoldsFile(target)) {
    QMessageBox::information(this, tr("tips"), tr("find savePath in thumbnail"));
    return;
  }
  const SaveParam param = dialog.getSaveParam();
  const KxImgFmtSaveInfo info = saveInfoFor(image, param);
  const int code = saveImageOrOcr(image, &info, param.ocr, toLocalStdString(target));
  if (code != KXBASE_ERR_OK) {
    showSaveFailure(code);
    return;
  }
  if (!m_autoSave) QMessageBox::information(this, tr("tips"), tr("save succeed"));
}

void MainWindow::on_act_autoSave_triggered() {
  m_autoSave = ui->act_autoSave->isChecked();
  m_statusBar->setStatusText(m_autoSave ? tr("enabling automatic saving") : tr("cancel auto save"), false);
  setConfigBool("save", "autoSave", m_autoSave);
}

// Any answer but Yes drops only the edited mark; the image in the view is not reloaded.
void MainWindow::askSaveModified(QWidget* parent) {
  if (!editedPageShown()) return;
  if (QMessageBox::question(parent, tr("Question"), tr("modified, save it?"), QMessageBox::Yes | QMessageBox::No) ==
      QMessageBox::Yes) {
    on_act_save_triggered();
    return;
  }
  m_modified = false;
  updateCommandStates();
}

// Must run while m_currentFile and m_currentIndex still describe the page being left, because the
// save works on them.
void MainWindow::saveBeforeLeaving(const QString& newFile) {
  if (!editedPageShown() || newFile == m_currentFile) return;
  if (!m_autoSave) {
    Dialog_SaveMessageBox question(this);
    question.exec();
    if (question.choice() == Dialog_SaveMessageBox::No) {
      m_modified = false;
      return;
    }
    if (question.choice() == Dialog_SaveMessageBox::YesToAll) {
      // setChecked does not emit triggered, so on_act_autoSave_triggered does not run. The member
      // is therefore set by hand, and the stored setting keeps its value.
      m_autoSave = true;
      ui->act_autoSave->setChecked(true);
    }
  } else {
    m_statusBar->setStatusText(
        tr("Automatically save the edited the edited iamge when switching pictures. To cancel, uncheck the menu "
           "item: image-> automatically save"),
        false);
  }
  m_autoSaving = true;
  on_act_save_triggered();
  m_autoSaving = false;
}
