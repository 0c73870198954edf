// The feedback dialog: the user's comments and contact, sent to the makers' server as a feedback report.
#pragma once

#include <QDialog>

#include <memory>
#include <thread>

class VersionDll;

namespace Ui {
class Dialog_Feedback;
}

// Both fields are required (blanks count as filled). The report is sent on a
// thread of its own, so the window keeps painting while the server answers
// (the update library limits each call to 15 s); the dialog then says whether
// it went and closes. GUI thread only, apart from that one call.
class Dialog_Feedback : public QDialog {
  Q_OBJECT

 public:
  Dialog_Feedback(VersionDll* versionDll, QWidget* parent = nullptr);
  // Waits for a report still being sent.
  ~Dialog_Feedback() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private slots:
  void on_pbtn_submit_clicked();
  void on_pbtn_cancel_clicked();

 private:
  void submitted(int result);

  std::unique_ptr<Ui::Dialog_Feedback> ui;
  VersionDll* m_versionDll;
  std::thread m_sender;
  bool m_sending = false;
};
