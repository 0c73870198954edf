// The log manager: the program's own log files, opened, exported or cleared.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QListWidgetItem;

namespace Ui {
class Dialog_LogManager;
}

// Lists the "*.log" files of the program's log folder (fixed folder and type).
// Export copies the selected ones into a chosen folder and never overwrites a
// file there; Clear deletes every log file with the shared log suspended, so
// the day's file is opened anew. Other files of the folder (a crash dump) are
// never touched. GUI thread only.
class Dialog_LogManager : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_LogManager(QWidget* parent = nullptr);
  ~Dialog_LogManager() override;

 private slots:
  void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
  void on_btn_export_clicked();
  void on_btn_clear_clicked();
  void on_btn_cancel_clicked();

 private:
  QStringList logFiles() const;

  std::unique_ptr<Ui::Dialog_LogManager> ui;
  QString logPath;
  QString logSuffix;
};
