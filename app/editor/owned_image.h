// A base-library image held by a unique_ptr, and KxImage made a Qt meta type so signals can carry it.
#pragma once

#include <QMetaType>

#include <memory>

#include "KxBase.h"

struct KxImageDeleter {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using OwnedImage = std::unique_ptr<KxImage_, KxImageDeleter>;

Q_DECLARE_OPAQUE_POINTER(KxImage)
Q_DECLARE_METATYPE(KxImage)
