// The main window's page edits (turns, brightness, automatic crop, image editor), multiple rotation, export and image information commands.
#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>

#include "KxImgFmt.h"
#include "dialogs/Dialog_ImageInfo.h"
#include "dialogs/Dialog_MultiRotate.h"
#include "dialogs/Dialog_MultiRotateImageFile.h"
#include "dialogs/image_info_rows.h"
#include "editor/Dialog_ImageEditor.h"
#include "editor/Dialog_ImgProc_Adjust.h"
#include "editor/Dialog_ImgProc_AutoCrop.h"
#include "editor/editor_page.h"
#include "editor/page_crop.h"
#include "export/Dialog_Export.h"
#include "export/Dialog_ExportImageFile.h"
#include "mainwindow/MainWindow.h"
#include "thumbnails/KxImgThumb.h"
#include "views/KxImgView.h"

namespace {

// Codes compared with what KxImgFmt_GetImgFmtType reports; for these three the information dialog
// shows no resolution or print size.
constexpr uint32_t kFormatPdf = 5, kFormatGif = 7, kFormatPnm = 8;

// Gives null both for a failed call and for a view without a page, so callers need one test. They
// don't destroy the result.
KxImage shownPage(const KxImgView* view) {
  KxImage page = nullptr;
  return view->getImage(&page) == KXBASE_ERR_OK ? page : nullptr;
}

}  // namespace

// Common end of the edits that have already succeeded. The flag is set first, so the command
// states and the automatic save both run with the page marked as modified.
void MainWindow::editDone() {
  m_modified = true;
  updateImageInfo();
  updateCommandStates();
  if (m_autoSave) on_act_save_triggered();
}

// The side panel takes the turned page, so its next preview keeps the turn.
void MainWindow::on_act_90Left_triggered() {
  // The view turns its own page. On failure nothing else runs, so neither the side panel nor the
  // modified flag changes.
  if (m_view->rotateLeft() != KXBASE_ERR_OK) return;
  giveSidePanelThePage();
  editDone();
}

void MainWindow::on_act_90Right_triggered() {
  if (m_view->rotateRight() != KXBASE_ERR_OK) return;
  giveSidePanelThePage();
  editDone();
}

void MainWindow::on_act_180_triggered() {
  if (m_view->rotate180() != KXBASE_ERR_OK) return;
  giveSidePanelThePage();
  editDone();
}

// Puts a processed image in the view in place of the page. The resolution is passed in because
// callers read it from the page before the edit, and it is set before the view and side panel get
// the image. The image is not released here; that stays with the caller, such as through its
// OwnedImage.
void MainWindow::showResult(KxImage result, uint32_t xDpi, uint32_t yDpi) {
  KxBase_SetImageDpi(result, xDpi, yDpi);
  m_view->setImage(result);
  giveSidePanelThePage();
}

void MainWindow::on_act_adjust_triggered() {
  KxImage page = shownPage(m_view);
  if (!page) return;
  uint32_t xDpi = 0, yDpi = 0;
  // Read before the dialog opens, since a preview replaces the image in the view.
  KxBase_GetImageDpi(page, &xDpi, &yDpi);
  Dialog_ImgProc_Adjust dialog(page, this);
  const QMetaObject::Connection preview =
      connect(&dialog, &Dialog_ImgProc_Adjust::applyToImage, this, &MainWindow::on_dialog_adjust_applyToImage);
  // Either way the page is put back: a cancel undoes what the preview showed.
  KxImage adjusted = dialog.exec() == QDialog::Accepted ? dialog.getAfterImage() : nullptr;
  // An accepted dialog without a result image also counts as a cancel. The original then comes
  // from the dialog and not from the view, which may be showing a preview.
  if (adjusted) {
    showResult(adjusted, xDpi, yDpi);
    // Set just for an accepted result, which is why editDone() is not used here. After a cancel
    // the flag keeps its value, so earlier unsaved edits still count.
    m_modified = true;
  } else {
    showResult(dialog.getBeforeImage(), xDpi, yDpi);
  }
  m_sideBarPreview = false;
  updateImageInfo();
  updateCommandStates();
  if (m_autoSave) on_act_save_triggered();
  disconnect(preview);
}

// Shows a preview without touching m_modified or the side panel, because the user can still
// cancel.
void MainWindow::on_dialog_adjust_applyToImage(KxImage image) {
  m_view->setImage(image);
  updateImageInfo();
}

void MainWindow::on_act_autoCrop_triggered() {
  if (!shownPage(m_view)) return;
  Dialog_ImgProc_AutoCrop dialog(this);
  if (dialog.exec() != QDialog::Accepted || !autoCropWanted(dialog.choice())) return;
  // Fetched again, as the dialog ran its own event loop and the view's image may have been
  // replaced since the first test.
  KxImage page = shownPage(m_view);
  if (!page) return;
  uint32_t xDpi = 0, yDpi = 0;
  KxBase_GetImageDpi(page, &xDpi, &yDpi);
  // OwnedImage holds the cropped page until the handler returns, which is after showResult has
  // handed it on. An empty result leaves the page and its flag as they were.
  const OwnedImage result = autoCropPage(page, dialog.choice());
  if (!result) return;
  showResult(result.get(), xDpi, yDpi);
  editDone();
}

void MainWindow::on_act_imageEdit_triggered() {
  KxImage page = shownPage(m_view);
  if (!page) return;
  uint32_t xDpi = 0, yDpi = 0;
  // The resolution is carried around the editor in these two values: they go into the page built
  // from the edited picture and again into showResult.
  KxBase_GetImageDpi(page, &xDpi, &yDpi);
  // BGR and BGRA pages give no picture: the editor does not open for them.
  const QImage picture = editorImageOfPage(page);
  if (picture.isNull()) return;
  Dialog_ImageEditor editor(this);
  editor.setImage(picture);  // the scene keeps its own copy of the pixels
  if (editor.exec() != QDialog::Accepted) return;
  const OwnedImage result = pageOfEditorImage(editor.getImage(), xDpi, yDpi);
  if (!result) return;
  showResult(result.get(), xDpi, yDpi);
  editDone();
}

void MainWindow::on_act_multiRotate_triggered() {
  const int count = thumbCount();
  if (count == 0) return;
  Dialog_MultiRotate choice(this);
  if (choice.exec() != QDialog::Accepted) return;
  QStringList files;
  switch (choice.pageSet) {
    case 0:
      // Without a current thumbnail the list stays empty, and the test after the switch ends the
      // command.
      if (m_currentIndex >= 0) files << thumbFileName(m_currentIndex);
      break;
    case 1:
      for (int index : selectedThumbs()) files << thumbFileName(index);
      break;
    default:
      // 2: the 1st, 3rd, ... thumbnails; 3: the 2nd, 4th, ...; 4: all.
      for (int index = 0; index < count; ++index)
        if (choice.pageSet == 4 || index % 2 == (choice.pageSet == 2 ? 0 : 1)) files << thumbFileName(index);
      break;
  }
  // Also reached with nothing selected, or with page set 3 and a single thumbnail: index 0 is
  // even, so it isn't taken. With five thumbnails, set 2 takes indexes 0, 2 and 4, and set 3 takes
  // 1 and 3.
  if (files.isEmpty()) return;
  Dialog_MultiRotateImageFile progress(files, choice.rotation, this);
  // The progress dialog works on files and reports each refresh by name, so the thumbnail is found
  // by name and not by index.
  const QMetaObject::Connection refresh = connect(&progress, &Dialog_MultiRotateImageFile::refreshImageFile, this,
                                                  &MainWindow::on_dialog_multirotate_refreshImgFile);
  progress.exec();
  disconnect(refresh);
}

void MainWindow::on_dialog_multirotate_refreshImgFile(const QString& fileName) { m_thumb->refreshItem(fileName); }

void MainWindow::on_act_Export_triggered() {
  const int count = thumbCount();
  if (count == 0) return;
  QList<uint32_t> chosen;
  for (int index : selectedThumbs()) chosen << static_cast<uint32_t>(index);
  // selectedThumbs() gives ascending indexes starting from 0 at the lowest, so the casts above
  // lose nothing. An empty selection is answered with a message, unlike an empty thumbnail list,
  // which ends the command silently.
  if (chosen.isEmpty()) {
    QMessageBox box(QMessageBox::Information, tr("tips"), tr("Please select at least one picture before export"),
                    QMessageBox::Ok, this);
    box.exec();
    return;
  }
  Dialog_Export dialog(count, chosen, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QStringList files;
  // The pages exported are those the dialog returns; the selection was merely handed to it when it
  // was created.
  for (uint32_t index : dialog.getPageIndexes()) files << thumbFileName(static_cast<int>(index));
  if (files.isEmpty()) return;
  Dialog_ExportImageFile progress(dialog.getSavePath(), dialog.getSaveName(), dialog.getSaveExt(),
                                  dialog.isSaveAsMulti(), dialog.getJpegQuality(), dialog.getTiffCompressionBW(),
                                  dialog.getTiffCompression(), dialog.getTiffQuality(), dialog.isOcr(), files, this);
  progress.exec();
}

void MainWindow::on_act_imageInfo_triggered() {
  KxImage image = nullptr;
  // Both are needed: the file rows describe m_currentFile on disk, while width, height, depth and
  // resolution come from the image in the view. After an unsaved turn the two can therefore
  // describe different states.
  if (m_currentIndex < 0 || m_view->getImage(&image) != KXBASE_ERR_OK || !image) return;
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  uint32_t xDpi = 0, yDpi = 0;
  KxBase_GetImageDpi(image, &xDpi, &yDpi);
  const QFileInfo file(m_currentFile);
  const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  const QStringList fileKeys{tr("File name"),          tr("File path"),          tr("File size"),
                             tr("Creation date/time"), tr("Modified date/time"), tr("Accessed date/time")};
  // Values pair with fileKeys by position, so a new row has to go into both lists at the same
  // place. completeBaseName() cuts just the last suffix: "scan.001.jpg" gives "scan.001" here and
  // "jpg" in the Format row. Where the file system records no creation time, that row is empty.
  const QStringList fileValues{file.completeBaseName(),
                               file.absoluteFilePath(),
                               fileSizeText(file.size()),
                               file.birthTime().toString(timeFormat),
                               file.lastModified().toString(timeFormat),
                               file.lastRead().toString(timeFormat)};
  const int depth = pixelDepth(info.type);
  // Starts at 0, which is none of the three codes, so resolution and print size are shown unless
  // one of those formats is reported.
  uint32_t format = 0;
  KxImgFmt_GetImgFmtType(m_currentFile.toUtf8().constData(), &format);
  const bool noResolution = format == kFormatPdf || format == kFormatGif || format == kFormatPnm;
  const QStringList imageKeys{tr("Format"), tr("Width"), tr("Height"),     tr("depth"),
                              tr("Color model"), tr("DPI"), tr("Print size"), tr("Frame")};
  // Paired with imageKeys by position. A depth of 1 reads Mono, 8 reads Gray, and any other value,
  // such as 24, reads Color.
  const QStringList imageValues{
      file.suffix(),
      QString::number(info.width),
      QString::number(info.height),
      QString::number(depth),
      depth == 1 ? tr("Mono") : depth == 8 ? tr("Gray") : tr("Color"),
      noResolution ? tr("Not supported") : QString::number(xDpi) + " x " + QString::number(yDpi),
      noResolution ? tr("Not supported") : printSizeText(info.width, info.height, xDpi, yDpi),
      QString::number(m_currentPage)};
  Dialog_ImageInfo dialog(fileKeys, fileValues, imageKeys, imageValues, this);
  dialog.exec();
}
