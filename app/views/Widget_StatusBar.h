// The panel in the main window's status bar: status message, page, image size, mouse position and zoom.
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QStatusBar;

namespace Ui {
class Widget_StatusBar;
}

// It only shows what the main window hands it. Owned by its parent; GUI
// thread only.
class Widget_StatusBar : public QWidget {
  Q_OBJECT

 public:
  // The tool bar at the right end reads: first action, zoom value, second action.
  Widget_StatusBar(QAction* first, QAction* second, QStatusBar* parent);
  ~Widget_StatusBar() override;

  // The message in red when it tells of an error, else in black.
  void setStatusText(const QString& text, bool error);
  // "current + 1/count".
  void setPageInfo(int count, int current);
  // "width*height*bits per pixel".
  void setImageSize(int width, int height, int bitsPerPixel);
  void setMousePos(int x, int y);
  // The scale as a whole percentage, cut (0.756 shows 75%).
  void setZoom(double scale);

 signals:
  // A double click on the message; that click goes no further.
  void statusInfoDblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::Widget_StatusBar> ui;
  QLabel* m_zoom = nullptr;
};
