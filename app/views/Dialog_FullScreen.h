// The full-screen view: the list's files page by page on a black, frameless window, with fading controls.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace Ui {
class Dialog_FullScreen;
}

// Widget tree: the viewer `view` fills the window; over it float the exit
// button `btn_exit` (top centre) and the navigation bar `contrlWidget`
// (bottom centre: previous file, previous page, next page, next file, keys
// Left, Ctrl+Left, Ctrl+Right, Right). Both are drawn at 70 % opacity after
// every pointer movement and page change, and fade to nothing over 4 s once
// the pointer has rested for 1 s. Leaving (exit button or Escape) emits
// exitFullScreen; the main window then shows itself and deletes the view.
// A top-level window made and owned by the main window; GUI thread only.
class Dialog_FullScreen : public QDialog {
  Q_OBJECT

 public:
  // fileIndex and pageIndex: the file of the list and its page shown first
  // (-1 none).
  Dialog_FullScreen(const QStringList& fileNames, int fileIndex, int pageIndex);
  ~Dialog_FullScreen() override;

 signals:
  void exitFullScreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void on_btn_exit_clicked();
  void on_btn_prePage_clicked();
  void on_btn_nextPage_clicked();
  void on_btn_pre_clicked();
  void on_btn_next_clicked();

 private:
  void on_hide();
  void on_escape();
  void on_mousePos(int x, int y);
  void showPage();
  void showControls();
  // Makes file `index` of the list current at its first page.
  void openFile(int index);
  void placeControls();

  std::unique_ptr<Ui::Dialog_FullScreen> ui;
  QStringList m_fileNames;
  QString m_currentFile;
  int m_fileIndex = -1;
  int m_pageCount = 0;
  int m_pageIndex = -1;
  QTimer m_hideTimer;
  QGraphicsOpacityEffect* m_barOpacity = nullptr;
  QGraphicsOpacityEffect* m_exitOpacity = nullptr;
  QPropertyAnimation* m_barFade = nullptr;
  QPropertyAnimation* m_exitFade = nullptr;
};
