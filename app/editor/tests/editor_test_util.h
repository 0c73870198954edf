// Helpers of the editing dialogs' tests: base-library pages, mouse events sent to widgets and scenes, screenshots.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "KxBase.h"
#include "startup/language.h"

namespace edittest {

struct ImageDeleter {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using ImagePtr = std::unique_ptr<KxImage_, ImageDeleter>;

inline ImagePtr makeImage(int w, int h, uint32_t type, uint32_t origin = KXBASE_IMGORIGIN_TOP) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(uint32_t(w), uint32_t(h), type, origin, &image) != 0) return nullptr;
  return ImagePtr(image);
}

inline KxImageInfo infoOf(KxImage image) {
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  return info;
}

inline uint8_t* dataOf(KxImage image) {
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  return data;
}

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

inline void sendSceneMouse(QObject* scene, QEvent::Type type, QPointF pos,
                           Qt::MouseButton button = Qt::LeftButton) {
  QGraphicsSceneMouseEvent event(type);
  event.setScenePos(pos);
  event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
  event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
  QCoreApplication::sendEvent(scene, &event);
}

// Writes "<KX_SCREENSHOTS>/<name>_<language>.png" of a widget made while the
// language's catalogues are installed; true when written or no folder given.
template <typename Make>
bool screenshot(const QString& name, const QString& language, Make make) {
  Translators translators(language);
  std::unique_ptr<QWidget> widget = make();
  widget->show();
  QCoreApplication::processEvents();
  const char* folder = std::getenv("KX_SCREENSHOTS");
  if (!folder) return true;
  QDir().mkpath(folder);
  return widget->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, name, language));
}

}  // namespace edittest
