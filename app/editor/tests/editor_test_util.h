// Helpers of the editing dialogs' tests: base-library pages, mouse events sent to widgets and scenes, screenshots.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QByteArray>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "KxBase.h"
#include "startup/language.h"

namespace edittest {

// Lets ImagePtr release library images; unique_ptr does not call the deleter for a null pointer.
struct ImageDeleter {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using ImagePtr = std::unique_ptr<KxImage_, ImageDeleter>;

// Any nonzero return code gives a null pointer; on success the caller owns the image through
// ImagePtr.
inline ImagePtr makeImage(int w, int h, uint32_t type, uint32_t origin = KXBASE_IMGORIGIN_TOP) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(uint32_t(w), uint32_t(h), type, origin, &image) != 0) return nullptr;
  return ImagePtr(image);
}

inline KxImageInfo infoOf(KxImage image) {
  // Zeroed first, so a call that fills in nothing leaves a width and height of 0 rather than
  // random values.
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  return info;
}

// The returned pointer is only borrowed: the image has to stay alive while it is used.
inline uint8_t* dataOf(KxImage image) {
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  return data;
}

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton) {
  // buttons() describes the state after the event, so a release reports none held while a press or
  // move reports the button down.
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

inline void sendSceneMouse(QObject* scene, QEvent::Type type, QPointF pos,
                           Qt::MouseButton button = Qt::LeftButton) {
  QGraphicsSceneMouseEvent event(type);
  event.setScenePos(pos);
  // A move is caused by no button, yet the drag's button still shows as held in buttons().
  event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
  event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
  QCoreApplication::sendEvent(scene, &event);
}

// Writes "<KX_SCREENSHOTS>/<name>_<language>.png" of a widget made while the
// language's catalogues are installed; true when written or no folder given.
template <typename Make>
bool screenshot(const QString& name, const QString& language, Make make) {
  // Declared before the widget, so the widget is destroyed while the translators still exist.
  Translators translators(language);
  std::unique_ptr<QWidget> widget = make();
  widget->show();
  QCoreApplication::processEvents();
  const char* folder = std::getenv("KX_SCREENSHOTS");
  // Even without a folder the widget has been built and shown, so the call still exercises that
  // code.
  if (!folder) return true;
  QDir().mkpath(folder);
  return widget->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, name, language));
}

// A colour page with a gradient across it and dark text-like bars.
inline ImagePtr samplePage(int w, int h, uint32_t type = KXBASE_IMGTYPE_RGB) {
  ImagePtr page = makeImage(w, h, type);
  if (!page) return page;
  const KxImageInfo info = infoOf(page.get());
  // Relies on the four-channel types having the highest constants. The type must be gray or
  // colour, as a binary one would be counted as three channels.
  const int channels = type == KXBASE_IMGTYPE_GRAY ? 1 : type >= KXBASE_IMGTYPE_BGRA ? 4 : 3;
  uint8_t* data = dataOf(page.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = data + size_t(y) * info.widthStep + size_t(x) * channels;
      // Bars are 8 rows high in each 32, starting at row 8, and 64 columns wide followed by a gap
      // of 16.
      const bool bar = (y / 8) % 4 == 1 && (x / 16) % 5 != 4;
      // Runs from 120 at the left to 220 at the right; max() avoids dividing by zero when the page
      // is one pixel wide.
      const int base = 120 + 100 * x / std::max(1, w - 1);
      for (int c = 0; c < channels; ++c) p[c] = uint8_t(bar ? 30 + 10 * c : base - 20 * c);
    }
  return page;
}

// The ROI's pixel bytes row by row, without row padding.
inline QByteArray pixelBytes(KxImage image) {
  const KxImageInfo info = infoOf(image);
  const int channels = info.type == KXBASE_IMGTYPE_BINARY ? 0
                       : info.type == KXBASE_IMGTYPE_GRAY  ? 1
                       : info.type >= KXBASE_IMGTYPE_BGRA  ? 4
                                                           : 3;
  // Zero channels marks a binary page, whose rows are rounded up to whole bytes: 10 pixels take 2.
  const int rowBytes = channels ? int(info.width) * channels : int(info.width + 7) / 8;
  QByteArray bytes;
  const uint8_t* data = dataOf(image);
  for (uint32_t y = 0; y < info.height; ++y)
    bytes.append(reinterpret_cast<const char*>(data + size_t(y) * info.widthStep), rowBytes);
  return bytes;
}

}  // namespace edittest
