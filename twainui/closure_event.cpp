// Closures posted to the Manager's thread, and their hand-over told to the thread checker.
#include "closure_event.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#define TWAINUI_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TWAINUI_THREAD_CHECKED 1
#endif
#endif

#ifdef TWAINUI_THREAD_CHECKED
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace twainui {

namespace {

void handed_over(QEvent* event) {
#ifdef TWAINUI_THREAD_CHECKED
  __tsan_release(event);
#else
  (void)event;
#endif
}

void taken_over(QEvent* event) {
#ifdef TWAINUI_THREAD_CHECKED
  __tsan_acquire(event);
#else
  (void)event;
#endif
}

}  // namespace

closure_event::closure_event(std::function<void()> fn) : QEvent(kind()), fn_(std::move(fn)) {}

closure_event::~closure_event() { taken_over(this); }

QEvent::Type closure_event::kind() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void closure_event::post(QObject* receiver, closure_event* event) {
  handed_over(event);
  QCoreApplication::postEvent(receiver, event);
}

bool closure_event::deliver(QEvent* event) {
  // Before the event is read at all, its type too.
  taken_over(event);
  if (event->type() != kind()) return false;
  static_cast<closure_event*>(event)->fn_();
  return true;
}

}  // namespace twainui
