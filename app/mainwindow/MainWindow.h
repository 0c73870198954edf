// The main window: construction of the window and its companions, closing, and the crash callback.
#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

#include "update/VersionDll.h"

class KxImgView;
class KxLineEdit;
class PendingCrashReport;
class QMenu;
class Widget_StatusBar;

namespace Ui {
class MainWindow;
}

// Widget tree: the form's menu bar, tool bar, left dock (the thumbnail
// strip's place), central widget (the viewer's place) and status bar holding
// the Widget_StatusBar panel. The companions later parts of the program add
// (strip, viewer, scanning, side panel, administrator credential) are wired
// in the constructor as each arrives; a command whose work does not exist
// stays disabled. Owned by the entry point; GUI thread only, except
// crashFunc, which runs inside the crash handler.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const QString& language, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The base library's crash callback (param: the main window): writes the
  // dump and its address note into the log folder. The report goes out at
  // the next start, never from inside the handler.
  static void crashFunc(void* faultAddress, void* param);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void on_act_exit_triggered();

 private:
  friend struct MainWindowProbe;  // the tests' view of the state below

  void addLanguageMenu();
  void addPageEdit();
  void addStatusPanel();
  // The viewer in the central area; its scale and pointer go to the status panel.
  void addViewer();
  void on_viewerScale(double scale);
  void on_viewerMousePos(int x, int y);
  // A thumbnail in the cache folder, or an edited picture.
  bool hasUnsavedPictures() const;

  std::unique_ptr<Ui::MainWindow> ui;
  bool m_canClose = true;
  bool m_askOnClose = true;
  QString m_language;
  VersionDll m_versionDll;
  std::unique_ptr<PendingCrashReport> m_pendingCrashReport;
  bool m_admin = false;
  QMenu* m_languageMenu = nullptr;
  bool m_autoSave = false;
  bool m_modified = false;
  bool m_scanning = false;
  QString m_oemName;
  KxLineEdit* m_pageEdit = nullptr;
  Widget_StatusBar* m_statusBar = nullptr;
  KxImgView* m_view = nullptr;
};
