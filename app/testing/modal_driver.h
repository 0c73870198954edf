// Answers the main program's modal dialogs and message boxes for real in tests, and fails on unexpected ones.
#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace apptest {

// Handles one modal widget: checks what it shows, sets its controls and
// closes it (by clicking a button, as a user would).
using ModalHandler = std::function<void(QWidget* modal)>;

// Arms the answer to the next modal dialog or message box, which must appear
// within timeoutMs (of event processing) or the test fails. Answers are used
// in the order they were armed. A modal that appears while no answer is
// armed fails the test and is rejected, so a question nobody expected never
// hangs a test. Arm before the action that opens the modal. The default
// limits allow for a loaded two-core machine where a command's work on the
// scanning road comes before its question; a passing test never waits them out.
void onNextModal(ModalHandler handler, int timeoutMs = 30000);

// Like onNextModal for a modal that may close by itself before the driver
// sees it: the answer is dropped without a failure when no modal came
// within timeoutMs.
void onModalIfShown(ModalHandler handler, int timeoutMs);

// The next modal must be a message box with this title and text; the button
// of that standard kind is clicked.
void answerNextMessageBox(const QString& title, const QString& text,
                          QMessageBox::StandardButton button, int timeoutMs = 30000);

// Processes events until every armed answer was used; false after the limit.
bool modalsAnswered(int timeoutMs = 30000);

// Clicks the first button of a role in the dialog's button box (or, in a
// message box, among its buttons); a test failure when there is none.
void clickButton(QWidget* dialog, QDialogButtonBox::ButtonRole role);

// Modal windows of this class are left alone: another library's window that
// follows a task and closes itself (the TWAIN source's progress window).
void ignoreModalClass(const char* className);

// Installed once by the test main: polls for modal widgets every 10 ms and
// checks at each test's end that no armed answer was left over.
void installModalDriver();

// Set when an armed answer was left at a test's end (reported there); the
// test main then fails the program.
bool modalDriverFailed();

}  // namespace apptest
