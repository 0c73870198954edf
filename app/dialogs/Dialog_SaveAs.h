// The save-as dialog: an embedded file dialog with the program's image, document and OCR formats.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "saving/image_saving.h"

namespace Ui {
class Dialog_SaveAs;
}

// Mode 0 ("Save": a cached page, folder preset with setDirectory) offers
// twelve formats, any other mode ("Save As") also OCR to RTF. The format
// index (the filter's position) is remembered in "saveAs"/"suffix", the
// date sub-folder box in "saveAs"/"subFolderByTime", both on acceptance
// only. Built on the caller's stack and run with exec. GUI thread only.
class Dialog_SaveAs : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_SaveAs(int mode, QWidget* parent = nullptr);
  ~Dialog_SaveAs() override;

  // Shows the folder in the file dialog.
  void setDirectory(const QString& folder);

  // After acceptance: the file to write, its folder created when the date
  // sub-folder was asked for.
  QString getSaveFileName() const { return m_fileName; }
  bool isOcr() const { return m_format > 9; }
  // The save parameters of "saveParam" as stored now, and isOcr.
  SaveParam getSaveParam() const;

 private slots:
  void on_dialog_accepted();
  void on_filterSelected(const QString& filter);
  void on_btn_option_clicked();

 private:
  std::unique_ptr<Ui::Dialog_SaveAs> ui;
  int m_mode = 0;
  int m_format = 0;
  QString m_fileName;
};
