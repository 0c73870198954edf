// Helpers of the window tests: waiting on Qt events with a time limit,
// finding windows, and screenshots into the build folder under xcb.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <thread>

#include <functional>
#include <string>

namespace uitest {

// Every shown label, button and list of the window is wide enough for its
// text (the window laid out and shown).
inline void expect_unclipped(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // A tab bar's own scroll buttons are drawn as they are meant to be.
    if (!w->isVisibleTo(window) || qobject_cast<QTabBar*>(w->parentWidget())) continue;
    int needed = -1;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (!label->wordWrap() && label->pixmap(Qt::ReturnByValue).isNull()) needed = label->minimumSizeHint().width();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      needed = group->fontMetrics().horizontalAdvance(group->title()) + 16;
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
      needed = w->sizeHint().width();
    }
    if (needed >= 0) {
      EXPECT_GE(w->width(), needed) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }
}

// The OK and Cancel of a tool's button box speak the window's language.
inline void expect_standard_buttons(QWidget* tool, bool english) {
  auto* box = tool->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(english ? QString("OK") : QString("确定"), box->button(QDialogButtonBox::Ok)->text());
  EXPECT_EQ(english ? QString("Cancel") : QString("取消"), box->button(QDialogButtonBox::Cancel)->text());
}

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

// Runs an export on a worker thread; act handles the modal window when it
// shows (looked at from a timer, since the window runs its own loop here).
// Message boxes are left alone.
inline void run_modal(const std::function<void()>& call, const std::function<void(QWidget*)>& act) {
  std::atomic<bool> returned{false};
  bool acted = false;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || qobject_cast<QMessageBox*>(modal)) return;
    look.stop();
    acted = true;
    act(modal);
  });
  look.start();
  std::thread caller([&] {
    call();
    returned = true;
  });
  EXPECT_TRUE(wait_until([&] { return returned.load(); }, 60000));
  caller.join();
  EXPECT_TRUE(acted);
}

}  // namespace uitest
