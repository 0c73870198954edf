// A closure handed to the Manager's thread as a posted event, with the
// hand-over told to the thread checker.
//
// Qt's event queue orders the post before the run, but Debian's Qt is not
// built for the thread checker, which therefore cannot see that order. The
// event is made whole before it is posted (the release), and its receiver
// reads it only after the acquire, so the checker sees exactly the order Qt
// gives; in other builds both are nothing.
#pragma once

#include <QEvent>

#include <functional>

namespace twainui {

class closure_event : public QEvent {
 public:
  explicit closure_event(std::function<void()> fn);
  // Also when Qt drops the event unrun (its receiver went first).
  ~closure_event() override;

  static QEvent::Type kind();
  // Posts a made event to receiver; Qt owns it from then on.
  static void post(QObject* receiver, closure_event* event);
  // The receiver's event handler, for any event it gets: runs the event's
  // closure if it is one; false for other events.
  static bool deliver(QEvent* event);

 private:
  std::function<void()> fn_;
};

}  // namespace twainui
