// The modal driver: a 10 ms poll of the active modal widget, the queue of armed answers, and the end-of-test check.
#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>

namespace apptest {
namespace {

// One queued answer. The deadline runs from the moment of arming, not from when the entry reaches
// the front, so the limits of several queued answers overlap.
struct Armed {
  ModalHandler handler;
  QDeadlineTimer deadline;
  bool optional = false;
};

std::deque<Armed> g_armed;
QStringList g_ignoredClasses;
// A QPointer, so it turns null when the widget is destroyed and a later dialog at the same address
// is not mistaken for one already handled.
QPointer<QWidget> g_lastHandled;
bool g_failed = false;

QString describe(QWidget* modal) {
  QString text = QStringLiteral("\"%1\" (%2)").arg(modal->windowTitle(),
                                                   modal->metaObject()->className());
  if (auto* box = qobject_cast<QMessageBox*>(modal)) text += QStringLiteral(": ") + box->text();
  return text;
}

// Each tick deals with at most one modal or one expired entry. The deadline is looked at only when
// there is no new modal, so a dialog that comes late but before that tick still gets its answer.
void poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // An ignored modal counts as none, so it uses up no answer while the deadline of the front entry
  // keeps running.
  if (modal && g_ignoredClasses.contains(QLatin1String(modal->metaObject()->className()))) modal = nullptr;
  // A modal already answered stays active until its loop returns.
  if (modal && modal == g_lastHandled && modal->isVisible()) modal = nullptr;
  if (!modal) {
    if (!g_armed.empty() && g_armed.front().deadline.hasExpired()) {
      if (!g_armed.front().optional) ADD_FAILURE() << "an expected modal dialog never appeared";
      g_armed.pop_front();
    }
    return;
  }
  g_lastHandled = modal;
  if (g_armed.empty()) {
    ADD_FAILURE() << "unexpected modal dialog " << describe(modal).toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  // Moved out and popped before the call, so the handler can arm another answer or wait in
  // modalsAnswered() without meeting its own entry in the queue.
  ModalHandler handler = std::move(g_armed.front().handler);
  g_armed.pop_front();
  handler(modal);
}

class LeftOverCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (g_armed.empty()) return;
    std::fprintf(stderr, "%s.%s: %zu expected modal dialog(s) never appeared\n",
                 test.test_suite_name(), test.name(), g_armed.size());
    // Cleared so that the next test does not inherit stale answers, which would otherwise go to
    // its first dialog.
    g_armed.clear();
    g_failed = true;
  }
};

}  // namespace

// The name is compared exactly with the widget's own class name, so subclasses are not ignored.
void ignoreModalClass(const char* className) { g_ignoredClasses << QLatin1String(className); }

void onNextModal(ModalHandler handler, int timeoutMs) {
  g_armed.push_back({std::move(handler), QDeadlineTimer(timeoutMs)});
}

void onModalIfShown(ModalHandler handler, int timeoutMs) {
  g_armed.push_back({std::move(handler), QDeadlineTimer(timeoutMs), true});
}

void answerNextMessageBox(const QString& title, const QString& text,
                          QMessageBox::StandardButton button, int timeoutMs) {
  // The lambda copies title, text and button, because poll() runs it after this function has
  // returned.
  onNextModal(
      [=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
          ADD_FAILURE() << "expected a message box, got " << describe(modal).toStdString();
          modal->close();
          return;
        }
        // A wrong title or text fails the test but does not stop the click below, so the dialog
        // still closes and the test goes on.
        EXPECT_EQ(box->windowTitle().toStdString(), title.toStdString());
        EXPECT_EQ(box->text().toStdString(), text.toStdString());
        QAbstractButton* answer = box->button(button);
        if (!answer) {
          ADD_FAILURE() << "the message box " << describe(box).toStdString()
                        << " has no such button";
          box->close();
          return;
        }
        answer->click();
      },
      timeoutMs);
}

bool modalsAnswered(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // An expired entry also empties the queue, so true means that nothing is pending; poll() has
  // then already reported a missing mandatory modal.
  while (!g_armed.empty() && clock.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return g_armed.empty();
}

void clickButton(QWidget* dialog, QDialogButtonBox::ButtonRole role) {
  // The cast works because both ButtonRole enumerations use the same values. The return directly
  // after the click matters, as the click may close the dialog.
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == static_cast<QMessageBox::ButtonRole>(role)) {
        button->click();
        return;
      }
  }
  for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : buttons->buttons())
      if (buttons->buttonRole(button) == role) {
        button->click();
        return;
      }
  ADD_FAILURE() << "no button of role " << role << " in " << describe(dialog).toStdString();
}

void installModalDriver() {
  // Needs an existing QApplication, which owns the timer. The timer also fires inside the nested
  // event loop of exec(), and that lets poll() act while the test is blocked there.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, &poll);
  timer->start(10);
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftOverCheck);
}

bool modalDriverFailed() { return g_failed; }

}  // namespace apptest
