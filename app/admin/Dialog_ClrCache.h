// The cache settings dialog: where the cache folder is, what it holds, emptying it and choosing another.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Dialog_ClrCache;
}

// A byte total as the dialog shows it: the value scaled by 1024 while above
// 1024, with two decimals ("1.50"), its unit ("B", "KB", "MB", "GB", "TB")
// and the exact total with thousands commas ("(1,536 Byte)").
struct CacheSizeText {
  QString size;
  QString unit;
  QString bytes;
};
CacheSizeText cacheSizeText(qint64 total);

// Counts and clears the folder read at construction, whatever the line shows
// later; OK creates the line's folder and stores it as "save"/"cachePath".
// GUI thread only.
class Dialog_ClrCache : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_ClrCache(QWidget* parent = nullptr);
  ~Dialog_ClrCache() override;

  // Plain files below folder (hidden entries and links to folders are not
  // followed); a folder that does not exist gives 0.
  static qint64 folderSize(const QString& folder);
  static int fileCount(const QString& folder);
  void showCacheInfo(const QString& folder);

 signals:
  // The cache folder was removed with everything in it.
  void clearCache();

 private slots:
  void on_btn_clr_clicked();
  void on_btn_directory_clicked();
  void on_pbtn_ok_clicked();
  void on_pbtn_cancel_clicked();

 private:
  std::unique_ptr<Ui::Dialog_ClrCache> ui;
  QString m_cachePath;
};
