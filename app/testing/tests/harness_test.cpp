// Tests of the harness itself: modals answered by role, unexpected and missing modals, unmatched by-name slots.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "modal_driver.h"
#include "qt_printers.h"

namespace {

using apptest::answerNextMessageBox;
using apptest::clickButton;
using apptest::modalsAnswered;
using apptest::onNextModal;

TEST(ModalDriver, AnswersAMessageBoxWithTheButtonAsked) {
  // Armed first, because question() blocks in its own event loop until poll() clicks No.
  answerNextMessageBox("Question", "Continue?", QMessageBox::No);
  EXPECT_EQ(QMessageBox::question(nullptr, "Question", "Continue?"), QMessageBox::No);
  EXPECT_TRUE(modalsAnswered());
}

TEST(ModalDriver, PressesADialogsButtonByRole) {
  QDialog dialog;
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  (new QVBoxLayout(&dialog))->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The click on Ok reaches accept() through the box's accepted signal, so exec() returns Accepted
  // only if the role lookup found the right button.
  onNextModal([](QWidget* modal) { clickButton(modal, QDialogButtonBox::AcceptRole); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(ModalDriver, AModalNobodyExpectedFailsTheTestAndIsRejected) {
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = QMessageBox::information(nullptr, "Information", "Done."),
                          "unexpected modal dialog \"Information\" (QMessageBox): Done.");
  // The -1 is overwritten only when information() returns, so this shows that the box was closed
  // and did not merely get reported.
  EXPECT_NE(result, -1);
}

TEST(ModalDriver, AWrongTextFailsTheTest) {
  // The failure quotes the expected "Continue?". Yes is clicked all the same, so question()
  // returns.
  answerNextMessageBox("Question", "Continue?", QMessageBox::Yes);
  EXPECT_NONFATAL_FAILURE(QMessageBox::question(nullptr, "Question", "Stop?"), "Continue?");
}

TEST(ModalDriver, AnExpectedModalThatNeverComesFailsTheTest) {
  // The 50 ms deadline ends well inside the 1000 ms wait, so poll() reports and drops the entry,
  // and nothing is left for the end-of-test check.
  answerNextMessageBox("Question", "Continue?", QMessageBox::Yes, 50);
  EXPECT_NONFATAL_FAILURE(modalsAnswered(1000), "an expected modal dialog never appeared");
}

class Misnamed : public QWidget {
  Q_OBJECT
 public:
  Misnamed() {
    auto* button = new QPushButton(this);
    // The name must be set before connectSlotsByName(), which matches on_pbtn_ok_clicked by it. No
    // child is called pbtn_okk, so Qt warns about the other slot.
    button->setObjectName("pbtn_ok");
    QMetaObject::connectSlotsByName(this);
  }
 public slots:
  void on_pbtn_ok_clicked() {}
  void on_pbtn_okk_clicked() {}
};

TEST(SlotNameWatch, ASlotThatMatchesNoSignalFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(Misnamed widget, "on_pbtn_okk_clicked");
}

}  // namespace

#include "harness_test.moc"
