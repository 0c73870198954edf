// Helpers of the window tests: waiting on Qt events with a time limit,
// finding windows, and screenshots into the build folder under xcb.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>

namespace uitest {

// Processes the GUI thread's events until pred holds; false after limit_ms.
inline bool wait_until(const std::function<bool()>& pred, int limit_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(1000);
  }
  return true;
}

// A visible top-level widget with that object name, or null. GUI thread.
inline QWidget* visible_window(const QString& object_name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (object_name.isEmpty() || w->objectName() == object_name)) return w;
  return nullptr;
}

inline bool on_xcb() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Under xcb: the window as the X server shows it, into
// <build>/screenshots/<name>.png. Elsewhere nothing is written.
inline void screenshot(QWidget* window, const std::string& name) {
  if (!on_xcb() || !window) return;
  QWindow* handle = window->windowHandle();
  if (!handle) return;
  // Painted and mapped before the grab.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QScreen* screen = handle->screen();
  const QRect area = window->frameGeometry();
  const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  shot.save(QString::fromStdString(std::string(KX_SCREENSHOT_DIR) + "/" + name + ".png"));
}

}  // namespace uitest
