// The main window: construction of the window and its companions, closing, and the crash callback.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

#include "admin/AdminCredential.h"
#include "mainwindow/command_states.h"
#include "saving/OcrQueue.h"
#include "saving/image_saving.h"
#include "scanning/ScanIntake.h"
#include "update/VersionDll.h"

class Dialog_FullScreen;
class KxImgThumb;

class DeviceUser;
class DeviceUserMgr;
class KxImgView;
class KxLineEdit;
class PendingCrashReport;
class QAction;
class QComboBox;
class QMenu;
class QPropertyAnimation;
class QPushButton;
class Widget_Imgproc_SideBar;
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

 signals:
  // Scanned pages' files are complete (from the transfer thread; the names
  // wait in the intake).
  void post_new_image();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Keeps the side panel and its button at the right edge (MainWindow_sidePanel.cpp).
  void resizeEvent(QResizeEvent* event) override;

 public:
  // Enables, disables, shows and hides every command and part of the window
  // by the rule of command_states.h; called after every change of the shown
  // image, the list, the selection, the scan, the device or the administrator.
  void updateCommandStates();

 private slots:
  void on_act_exit_triggered();
  // View commands (MainWindow_view.cpp).
  void on_act_toolBar_triggered(bool checked);
  void on_act_statusBar_triggered(bool checked);
  void on_act_thumbnailBar_triggered(bool checked);
  void on_act_colorInfo_triggered(bool checked);
  void on_act_zoomIn_triggered();
  void on_act_zoomOut_triggered();
  void on_act_fitWindowSize_triggered();
  void on_act_fitWindowWidth_triggered();
  void on_act_realSize_triggered();
  void on_act_consume_triggered();
  // Image list and page commands (MainWindow_page.cpp).
  void on_act_firstPage_triggered();
  void on_act_lastPage_triggered();
  void on_act_nextPage_triggered();
  void on_act_previousPage_triggered();
  void on_act_first_triggered();
  void on_act_last_triggered();
  void on_act_next_triggered();
  void on_act_previous_triggered();
  void on_act_openPageNum_triggered();
  void on_act_sortPages_triggered();
  void on_act_open_triggered();
  void on_act_insert_triggered();
  void on_act_closeFile_triggered();
  void on_act_closeAll_triggered();
  void on_act_deleteFile_triggered();
  void on_act_fullscreen_triggered();
  // Saving (MainWindow_save.cpp).
  void on_act_save_triggered();
  void on_act_saveAs_triggered();
  void on_act_autoSave_triggered();
  // Page turns, multiple rotation, export and image information (MainWindow_edit.cpp).
  void on_act_90Left_triggered();
  void on_act_90Right_triggered();
  void on_act_180_triggered();
  void on_act_adjust_triggered();
  void on_act_autoCrop_triggered();
  void on_act_imageEdit_triggered();
  void on_act_multiRotate_triggered();
  void on_dialog_multirotate_refreshImgFile(const QString& fileName);
  void on_act_Export_triggered();
  void on_act_imageInfo_triggered();
  // The administrator's commands (MainWindow_admin.cpp).
  void on_act_signIn_triggered();
  void on_act_signOut_triggered();
  void on_act_passwordChange_triggered();
  void on_act_log_triggered();
  void on_act_clrCache_triggered();
  void on_act_feedback_triggered();
  void on_act_device_log_triggered();
  void on_act_driver_log_triggered();
  void on_act_clearRoller_triggered();
  // The information menu's commands (MainWindow_info.cpp).
  void on_act_simpCN_triggered();
  void on_act_English_triggered();
  void on_act_about_triggered();
  void on_act_help_triggered();
  // The update command (MainWindow_update.cpp).
  void on_actionact_update_triggered();
  // Scanning (MainWindow_scan.cpp).
  void on_act_selectDevice_triggered();
  void on_act_scannerSettings_triggered();
  void on_act_acquire_triggered();
  void on_act_acquireSingle_triggered();
  void on_act_acquireInto_triggered();
  void on_act_insertFromScanner_triggered();

 private:
  friend struct MainWindowProbe;  // the tests' view of the state below

  // The state the command rule reads (MainWindow_states.cpp).
  WindowState windowState() const;
  // The tool bar's second acquire-into action and scheme list; the strip's
  // context menu with its "Grid" and "Move To..." actions.
  void addToolBarItems();
  void addThumbMenu();
  // The tool bar's scheme list (MainWindow_view.cpp).
  void fillSchemeList();
  void addSchemeNames();
  void on_reloadAcquireIntoCfg();
  void on_m_acquireIntoCfg_changed(const QString& name);

  // The image list and pages (MainWindow_page.cpp): the strip's, the
  // viewer's and the page edit's signals, and what they lead to.
  void connectListCommands();
  void on_currItemChanged(int index);
  void on_multiPageLineEditFinished();
  void on_act_moveTo_triggered();
  void on_act_thumbGrid_triggered(bool checked);
  void on_keyDeleteDown();
  void on_itemDoubleClicked(int index);
  void on_viewerDblClick();
  void on_thumbDrop(const QObject* source, const QStringList& files, int index);
  void on_viewerDrop(const QObject* source, const QStringList& files);
  void on_thumbContextMenu(int index);
  // Back from the full-screen view: the window shows again, the view goes.
  void endFullScreen();
  // Shows page m_currentPage of m_currentFile (or an empty viewer); true
  // when the page could be loaded.
  bool showCurrentPage();
  void showPage(int page);
  void updateImageInfo();
  // After a page edit: modified, status and command states brought up to
  // date; saved at once under auto-save.
  void editDone();
  // A new image becomes the page: the viewer and the side panel show it
  // (panel's OK off, no preview pending); with the resolution given.
  void showResult(KxImage result, uint32_t xDpi, uint32_t yDpi);
  // The brightness dialog's preview shown as the page.
  void on_dialog_adjust_applyToImage(KxImage image);
  // The side panel (MainWindow_sidePanel.cpp): made and placed at
  // construction, slid in and out by its button; its changes previewed on
  // the page, kept or dropped when it finishes.
  void addSidePanel();
  void placeSidePanel();
  void on_m_pbtn_push_clicked();
  void on_dialog_sideBar_applyToImage(KxImage image, int brightness, int contrast, double gamma,
                                      bool enhanceText);
  void on_dialog_sideBar_finish(bool ok);
  // The side panel takes the shown page as its source.
  void giveSidePanelThePage();
  void removeSelectedThumbs(int mode);
  int thumbCount() const;
  QString thumbFileName(int index) const;
  std::vector<int> selectedThumbs() const;

  void addLanguageMenu();
  void addPageEdit();
  void addStatusPanel();
  // The viewer in the central area; its scale and pointer go to the status panel.
  void addViewer();
  void on_viewerScale(double scale);
  void on_viewerMousePos(int x, int y);
  // The thumbnail strip in the left dock, configured (MainWindow_thumbnails.cpp).
  void addThumbnails();
  void on_itemCountChanged(int count);
  void on_itemSelectingChanged();
  // The cache dialog removed the cache folder (MainWindow_admin.cpp).
  void on_clearCache();
  // What a device or driver log export gave: nothing, "Fail" or the file.
  void showDeviceLog(const QString& result);
  // The upgrade road from a version list: the dialog, the package (cached
  // or downloaded) with its checks, and the launcher.
  void upgradeFrom(KxVersionInfo* list, int count);
  // Starts the upgrade program with package and closes the window without a question.
  void upgradeApp(const QString& package);
  // Checks the chosen language's action; a new choice is stored for the next start.
  void chooseLanguage(const QString& language);
  // A thumbnail in the cache folder, or an edited picture.
  bool hasUnsavedPictures() const;

  // Saving (MainWindow_save.cpp). Before an edited single-page image is
  // left: the question whether to save it (Yes runs the save command).
  void askSaveModified(QWidget* parent);
  // The current thumbnail changes to newFile: an edited page is saved
  // without asking under auto-save, else after the three-answer question.
  void saveBeforeLeaving(const QString& newFile);
  bool editedPageShown() const;
  bool thumbHoldsFile(const QString& fileName) const;
  // The critical box and status text of a failed write.
  void showSaveFailure(int code);
  // Scanning (MainWindow_scan.cpp).
  // The device manager, the remembered source and the intake signal (constructor).
  void initScanning();
  void setDevice(DeviceUser* device);
  void dropDevice();
  bool checkFolderWritable(int kind);
  bool checkDiskSpace(const QString& path);
  bool askClearBeforeScan();
  bool takeOverScheme(bool showDialog);
  void startScan(uint32_t mode);
  void enableForScan();
  // The tool bar's second "Scan to...": the current scheme without its dialog.
  void on_AcquireInto2();
  void on_scanWorkingEvent();
  void on_scanFinishEvent();
  void on_newImage(void* image);
  void on_post_new_image(const QString& fileName);
  void finishInsertMode();
  // The scanned pages' list (the thumbnail strip's files).
  int pageCount() const;
  QString pageFileName(int index) const;

  std::unique_ptr<Ui::MainWindow> ui;
  bool m_canClose = true;
  bool m_askOnClose = true;
  QString m_language;
  VersionDll m_versionDll;
  std::unique_ptr<PendingCrashReport> m_pendingCrashReport;
  bool m_admin = false;
  AdminCredential m_adminCredential;
  QMenu* m_languageMenu = nullptr;
  bool m_autoSave = false;
  bool m_modified = false;
  bool m_scanning = false;
  QString m_oemName;
  KxLineEdit* m_pageEdit = nullptr;
  Widget_StatusBar* m_statusBar = nullptr;
  KxImgView* m_view = nullptr;
  QComboBox* m_acquireIntoCfg = nullptr;
  QAction* m_acquireInto2 = nullptr;
  QAction* m_pageEditAction = nullptr;  // the tool bar's place of m_pageEdit
  QAction* m_thumbGrid = nullptr;
  QAction* m_moveTo = nullptr;
  QMenu* m_thumbMenu = nullptr;
  QString m_currentFile;
  int m_currentIndex = -1;
  int m_pageCount = 0;
  int m_currentPage = -1;
  bool m_sideBarPreview = false;
  bool m_sideBarShown = false;  // the side panel is slid in
  QPushButton* m_pbtn_push = nullptr;
  Widget_Imgproc_SideBar* m_sideBar = nullptr;
  QPropertyAnimation* m_sideBarSlide = nullptr;
  QPropertyAnimation* m_pushSlide = nullptr;
  QStringList m_schemeFiles;
  KxImgThumb* m_thumb = nullptr;
  QString m_lastSavePath;
  SaveParam m_lastSaveParam;
  bool m_autoSaving = false;
  QPointer<Dialog_FullScreen> m_fullScreen;

  std::unique_ptr<DeviceUserMgr> m_devMgr;
  std::unique_ptr<DeviceUser> m_devUser;
  uint32_t m_scanMode = 0;
  int32_t m_insertIndex = -1;
  int32_t m_lastAddedIndex = -1;
  AquireIntoParam m_aquireIntoParam;  // startIndex -1 until the first acquire-into run
  ScanIntake m_intake;
  OcrQueue m_ocrQueue;  // runs during a pass of a scheme with OCR
  QStringList m_insertedFiles;
  std::atomic<int> m_currScanCount{0};
};
