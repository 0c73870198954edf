// The export dialog: an embedded file dialog with the export formats, the page range and the multi-page choice.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QListView;
class QPushButton;

namespace Ui {
class Dialog_Export;
}

// Built on the caller's stack with the page count and the chosen (0-based)
// pages, run with exec, read through its getters when accepted. The file
// dialog's name field is replaced by one that appends the format's suffix
// as the user types. Choices are remembered in "export" on acceptance.
// GUI thread only.
class Dialog_Export : public QDialog {
  Q_OBJECT

 public:
  Dialog_Export(int total, const QList<uint32_t>& chosen, QWidget* parent = nullptr);
  ~Dialog_Export() override;

  // After acceptance: folder ending in "/", name without the suffix, the
  // format's suffix with its dot, the pages ascending without repeats.
  QString getSavePath() const { return m_savePath; }
  QString getSaveName() const { return m_saveName; }
  QString getSaveExt() const { return m_saveExt; }
  QList<uint32_t> getPageIndexes() const { return m_pageIndexes; }
  bool isSaveAsMulti() const;
  bool isOcr() const;
  // Section "saveParam" as stored now.
  int getJpegQuality() const;
  int getTiffCompressionBW() const;
  int getTiffCompression() const;
  int getTiffQuality() const;

 private slots:
  void on_dialog_accepted();
  void on_filterSelected(const QString& filter);
  void on_btn_option_clicked();
  void on_radio_nominatedPages_toggled(bool checked);
  void on_lineEdit_nominatePages_textChanged(const QString& text);
  void on_file_dialog_textChanged(const QString& text);
  void on_file_dialog_returnPressed();

 private:
  void replaceNameField();
  void showRangeWarning();

  std::unique_ptr<Ui::Dialog_Export> ui;
  QButtonGroup* m_rangeGroup = nullptr;
  int m_total = 0;
  QList<uint32_t> m_chosen;
  int m_format = 0;
  QString m_suffix;
  QString m_savePath;
  QString m_saveName;
  QString m_saveExt;
  QList<uint32_t> m_pageIndexes;
  // The name field replacement: our own field, and the file dialog's name
  // field (hidden, still the one it reads), Save button and file list.
  QLineEdit* m_nameEdit = nullptr;
  QLineEdit* m_dialogNameEdit = nullptr;
  QPushButton* m_saveButton = nullptr;
  QListView* m_listView = nullptr;
};
