// The thumbnail strip's loader thread and the queue of file names it works through.
#include <algorithm>

#include "KxImgFmt.h"
#include "config/app_config.h"
#include "thumbnails/KxImgThumb.h"
#include "thumbnails/kx_lock_guard.h"
#include "thumbnails/thumbnail_image.h"

void KxImgThumb::threadFunc(KxThread /*thread*/, void* param) {
  static_cast<KxImgThumb*>(param)->loaderLoop();
}

void KxImgThumb::loaderLoop() {
  while (!m_stop.load()) {
    QString name;
    size_t remaining = 0;
    {
      KxLockGuard guard(m_queueLock);
      if (!m_queue.empty()) {
        name = m_queue.front();
        m_queue.pop_front();
        remaining = m_queue.size();
      }
    }
    if (!name.isEmpty()) loadThumbnail(name);
    // The event is auto-reset and set after every change to the queue, so a
    // name queued while this file loaded lets the wait through at once.
    if (remaining == 0) KxBase_WaitEvent(m_workEvent);
  }
}

// Runs on the loader thread: never touches the widget, only the item fields
// under the item lock and the signal.
void KxImgThumb::loadThumbnail(const QString& fileName) {
  KxImage image = nullptr;
  if (KxImgFmt_LoadImage(toLocalStdString(fileName).c_str(), 0, nullptr, KXBASE_IMGTYPE_RGB,
                         KXBASE_IMGORIGIN_TOP, &image) != KXBASE_ERR_OK ||
      !image)
    return;
  int size;
  {
    KxLockGuard guard(m_sizeLock);
    size = m_itemSize;
  }
  const QImage source = thumbnailSource(image);
  std::unique_ptr<QImage> thumbnail = source.isNull() ? nullptr : createThumbnail(source, size);
  if (thumbnail) {
    KxLockGuard guard(m_itemLock);
    auto found = std::find_if(m_items.begin(), m_items.end(),
                              [&](const auto& item) { return item->fileName == fileName; });
    if (found != m_items.end()) {
      (*found)->width = source.width();
      (*found)->height = source.height();
      (*found)->thumbnail = std::move(thumbnail);
    }
    // Posted while the item lock is held, which on_updateItem takes: Qt
    // hands its event over through synchronisation the thread checker
    // cannot see, the lock orders it for the checker too. Posting only
    // queues an event; nothing of the GUI thread runs here.
    emit updateItem();
  }
  KxBase_DestroyImage(image);
}

void KxImgThumb::enqueue(const QString& fileName) {
  {
    KxLockGuard guard(m_queueLock);
    m_queue.push_back(fileName);
  }
  KxBase_SetEvent(m_workEvent);
}

void KxImgThumb::requeueAll() {
  {
    KxLockGuard guard(m_queueLock);
    m_queue.clear();
    for (const auto& item : m_items) m_queue.push_back(item->fileName);
  }
  KxBase_SetEvent(m_workEvent);
}

// Takes remove out of the queue (first match) and puts fileName at its head.
void KxImgThumb::queueToHead(const QString& fileName, const QString& remove) {
  {
    KxLockGuard guard(m_queueLock);
    auto found = std::find(m_queue.begin(), m_queue.end(), remove);
    if (found != m_queue.end()) m_queue.erase(found);
    m_queue.push_front(fileName);
  }
  KxBase_SetEvent(m_workEvent);
}

void KxImgThumb::dequeue(const QString& fileName) {
  KxLockGuard guard(m_queueLock);
  auto found = std::find(m_queue.begin(), m_queue.end(), fileName);
  if (found != m_queue.end()) m_queue.erase(found);
}

void KxImgThumb::stopLoader() {
  if (!m_thread) return;
  m_stop.store(true);
  KxBase_SetEvent(m_workEvent);
  KxBase_CloseThread(m_thread);
  m_thread = nullptr;
}
