// Host windows as dialog owners: in-process widgets, foreign X11 windows.
#include "foreign_parent.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>

namespace twainui {

namespace {

WId window_id(host_window_handle handle) { return static_cast<WId>(reinterpret_cast<uintptr_t>(handle)); }

// The geometry of an X11 window in root coordinates; false when the id
// names no window. Our own connection, so a wrong id never disturbs Qt's.
bool x11_window_geometry(WId id, QRect* out) {
  static xcb_connection_t* connection = nullptr;
  if (!connection) {
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      connection = nullptr;
      return false;
    }
  }
  const auto window = static_cast<xcb_window_t>(id);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (!geometry) return false;
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr);
  *out = QRect(origin ? origin->dst_x : geometry->x, origin ? origin->dst_y : geometry->y, geometry->width,
               geometry->height);
  std::free(origin);
  std::free(geometry);
  return true;
}

}  // namespace

QWidget* parent_widget(host_window_handle handle) {
  if (!handle) return nullptr;
  return QWidget::find(window_id(handle));
}

void attach_to_host(QWidget* dialog, host_window_handle handle) {
  if (dialog->parentWidget()) return;
  const WId id = window_id(handle);
  QRect host;
  // X11 ids are 32-bit values; a wider handle is no X11 window.
  if (handle && id <= UINT32_MAX && QGuiApplication::platformName() == QLatin1String("xcb") &&
      x11_window_geometry(id, &host)) {
    dialog->winId();
    if (QWindow* foreign = QWindow::fromWinId(id)) {
      // Deleted with the dialog, never destroying the host's window.
      foreign->QObject::setParent(dialog);
      dialog->windowHandle()->setTransientParent(foreign);
    }
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    host = screen->availableGeometry();
  }
  const QSize size = dialog->sizeHint().expandedTo(dialog->minimumSize());
  dialog->move(host.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace twainui
