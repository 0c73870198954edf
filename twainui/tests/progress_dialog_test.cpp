// The progress window in a Qt host: its states, the automatic close after
// success or cancel, the delayed close report, and what never closes it.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "RyTwainUI.h"
#include "caller_links.h"
#include "dialog_progress_ui.h"
#include "gui_host.h"
#include "lang.h"
#include "qt_test_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Reports can come on the GUI thread, as a click on cancel does, or on a report thread after a
// delay, while the test polls for them. The methods therefore take the lock, and add stamps the
// arrival time so that tests can measure the delay.
struct reports {
  std::mutex lock;
  std::vector<std::pair<ui_result, clock_type::time_point>> seen;
  void add(ui_result r) {
    std::lock_guard<std::mutex> guard(lock);
    seen.emplace_back(r, clock_type::now());
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(lock);
    return seen.size();
  }
  // Returns a copy made under the lock, so the caller can read it while a later report is being
  // added.
  std::vector<std::pair<ui_result, clock_type::time_point>> all() {
    std::lock_guard<std::mutex> guard(lock);
    return seen;
  }
};

// Whole milliseconds from a to b, cut towards zero: 1.9 ms gives 1, and b earlier than a gives a
// negative number.
long ms_between(clock_type::time_point a, clock_type::time_point b) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

class progress_window : public ::testing::Test {
 protected:
  // The language is set before the window is made, since the tests compare Chinese texts. The
  // window need not be visible when show_progress_ui returns, so the wait runs GUI events until it
  // is and keeps the pointer that child searches.
  void SetUp() override {
    lang_set_code_page(LANG_CP_CHINESE);
    ASSERT_EQ(0, show_progress_ui(nullptr, [this](ui_result r) { results.add(r); }, &notify));
    ASSERT_TRUE(notify) << "show_progress_ui fills the notify target";
    ASSERT_TRUE(uitest::wait_until([this] { return (dialog = window()) != nullptr; }));
  }
  // The order matters: close the window, run the queued deletes, wait until the shared link is
  // cleared, then join the report threads. The report callbacks hold this fixture's pointer, so
  // none may run after it is gone.
  void TearDown() override {
    close_ui(UI_CLOSE_PROGRESS);
    // Every queued delete runs now, not inside the next test.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(uitest::wait_until([] {
      std::lock_guard<std::mutex> guard(links().lock);
      return links().progress == nullptr;
    }));
    // A close report already past its delay may still be on its way into
    // results, which goes with the fixture: its thread ends first.
    EXPECT_TRUE(twainui::join_report_threads(10000));
  }
  static QWidget* window() { return uitest::visible_window("Dialog_progress_ui"); }
  template <class T>
  T* child(const char* name) {
    // Looks below the current dialog pointer, which must be read again whenever a new window may
    // have replaced the old one. An unknown name or wrong type gives null, and the callers use the
    // result unchecked.
    return dialog->findChild<T*>(name);
  }
  // Events come from the SANE library's threads.
  void feed(std::vector<std::tuple<int, const char*, int>> events) {
    // Each tuple is passed to notify in order as event, text and status. The join blocks the GUI
    // thread, so notify must return without waiting for that thread. After feed the calls are
    // over, but the window may not show their effect yet, which is why tests follow it with
    // settle.
    std::thread worker([this, events] {
      for (const auto& e : events) notify(std::get<0>(e), const_cast<char*>(std::get<1>(e)), std::get<2>(e));
    });
    worker.join();
  }
  bool settle(const std::function<bool()>& pred) { return uitest::wait_until(pred); }

  reports results;
  progress_event_callback notify;
  QWidget* dialog = nullptr;
};

TEST_F(progress_window, a_successful_scan_hides_after_a_second_and_reports_closed_half_a_second_later) {
  feed({{8, nullptr, 0}, {10, nullptr, 0}, {10, nullptr, 0}, {10, nullptr, 0}});
  // Waiting for the last count is enough for the checks below: the three events of 10 take the
  // field to 3 and come after the 8 that sets the label.
  ASSERT_TRUE(settle([this] { return child<QLineEdit>("lineEdit_imgRecived")->text() == "3"; }));
  EXPECT_EQ(QString("开始扫描..."), child<QLabel>("label")->text());
  EXPECT_TRUE(child<QPushButton>("pbtn_cancelScan")->isVisible());
  EXPECT_FALSE(child<QPushButton>("pbtn_close")->isVisible());

  // Taken before the end event is sent, so the measured second cannot start late.
  const auto finished = clock_type::now();
  feed({{12, nullptr, 0}});
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->isVisible(); }));
  EXPECT_EQ(QString("扫描完成"), child<QLabel>("label")->text());
  EXPECT_EQ(QString("总计图片扫描数:3"), child<QLabel>("label_totalImgRecived")->text());
  EXPECT_FALSE(child<QPushButton>("pbtn_cancelScan")->isVisible());

  ASSERT_TRUE(settle([] { return window() == nullptr; }));
  // Read only after the polling wait has noticed the hidden window, so slightly late. The gap to
  // the report then measures a little under the real half second, which is why its lower limit is
  // 400 and not 500.
  const auto hidden = clock_type::now();
  ASSERT_TRUE(settle([this] { return results.count() == 1; }));
  const auto reported = results.all().front().second;
  EXPECT_EQ(UI_RESULT_CLOSE_INDICATOR, results.all().front().first);
  EXPECT_GE(ms_between(finished, hidden), 950);
  EXPECT_LT(ms_between(finished, hidden), 4000);
  EXPECT_GE(ms_between(hidden, reported), 400);
  EXPECT_LT(ms_between(hidden, reported), 3000);

  // The next scan counts from 0 again, in the same window shown again.
  ASSERT_EQ(0, show_progress_ui(nullptr, [this](ui_result r) { results.add(r); }, &notify));
  // A text sent with the event replaces the default start text that the null above produced.
  feed({{8, "working", 0}, {10, nullptr, 0}});
  ASSERT_TRUE(settle([this] { return child<QLineEdit>("lineEdit_imgRecived")->text() == "1"; }));
  EXPECT_EQ(QString("working"), child<QLabel>("label")->text());
}

// Statuses other than success and a user's cancel keep the window open;
// Close reports once, whenever it is pressed.
TEST_F(progress_window, close_reports_once_after_half_a_second) {
  struct row {
    int status;
    bool auto_closes;
  };
  // The first status leaves the window open, while the other two also start the automatic close.
  // The click falls within that close's second, so two paths could report and only one may.
  for (const row r : {row{0xDE0A, false}, row{0, true}, row{0x101, true}}) {
    SCOPED_TRACE(r.status);
    // Without this the wait for a count of 1 would pass at once on the previous row's report.
    results.seen.clear();
    ASSERT_EQ(0, show_progress_ui(nullptr, [this](ui_result x) { results.add(x); }, &notify));
    feed({{8, nullptr, 0}, {12, "paper jam", r.status}});
    ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->isVisible(); }));
    const auto pressed = clock_type::now();
    QTest::mouseClick(child<QPushButton>("pbtn_close"), Qt::LeftButton);
    // The click itself hides the window; only the report is delayed.
    EXPECT_EQ(nullptr, window());
    ASSERT_TRUE(settle([this] { return results.count() == 1; }));
    EXPECT_GE(ms_between(pressed, results.all().front().second), 450);
    // Past the automatic close's second: still one report.
    QTest::qWait(1600);
    EXPECT_EQ(1u, results.count());
  }
}

TEST_F(progress_window, a_failed_scan_stays_open) {
  feed({{8, nullptr, 0}, {12, "paper jam", 0xDE0A}});
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->isVisible(); }));
  // An automatic close would need 1000 ms to hide and 500 ms more to report, so after 1600 ms both
  // would show.
  QTest::qWait(1600);
  EXPECT_NE(nullptr, window());
  EXPECT_EQ(0u, results.count());
}

// A window shown again for a scan that fails before its first page (an empty
// feeder) tells only that scan: never the last scan's end text and total.
TEST_F(progress_window, a_window_shown_again_starts_afresh) {
  // The two statuses cover both ways of showing the window again: after it has hidden itself, and
  // while it is still open with the old end text.
  for (const int status : {0, 0xDE0A}) {
    SCOPED_TRACE(status);
    ASSERT_EQ(0, show_progress_ui(nullptr, [this](ui_result r) { results.add(r); }, &notify));
    feed({{8, nullptr, 0}, {10, nullptr, 0}, {10, nullptr, 0}, {12, nullptr, status}});
    ASSERT_TRUE(settle([this] { return child<QLabel>("label_totalImgRecived")->text() == "总计图片扫描数:2"; }));
    if (status == 0) {
      // Otherwise the wait for a visible window below would be met by the first scan's window
      // before it hides.
      ASSERT_TRUE(settle([] { return window() == nullptr; }));
    }

    ASSERT_EQ(0, show_progress_ui(nullptr, [this](ui_result r) { results.add(r); }, &notify));
    ASSERT_TRUE(settle([this] { return (dialog = window()) != nullptr; }));
    EXPECT_EQ(QString("开始扫描..."), child<QLabel>("label")->text());
    EXPECT_FALSE(child<QLabel>("label_totalImgRecived")->isVisible());
    EXPECT_FALSE(child<QPushButton>("pbtn_close")->isVisible());
    // No event of 10 precedes this end, so the total must read 0 and not the 2 of the scan before.
    feed({{12, "No paper", 0xDE05}});
    ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->isVisible(); }));
    EXPECT_EQ(QString("No paper"), child<QLabel>("label")->text());
    EXPECT_EQ(QString("总计图片扫描数:0"), child<QLabel>("label_totalImgRecived")->text());
    QTest::mouseClick(child<QPushButton>("pbtn_close"), Qt::LeftButton);
  }
}

TEST_F(progress_window, cancel_reports_at_once_and_shows_the_stopping_text) {
  feed({{8, nullptr, 0}});
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_cancelScan")->isVisible(); }));
  QTest::mouseClick(child<QPushButton>("pbtn_cancelScan"), Qt::LeftButton);
  // Asserted without a wait: the report is made inside the click, not after a delay.
  ASSERT_EQ(1u, results.count());
  EXPECT_EQ(UI_RESULT_CANCEL_SCAN, results.all().front().first);
  EXPECT_EQ(QString("停止扫描..."), child<QLabel>("label")->text());
  EXPECT_FALSE(child<QPushButton>("pbtn_cancelScan")->isVisible());
  // The cancelled scan ends as a success does: closed and reported.
  feed({{12, nullptr, 0x101}});
  ASSERT_TRUE(settle([this] { return results.count() == 2; }));
  // The cancel report stays first and the close report follows it, hence back().
  EXPECT_EQ(UI_RESULT_CLOSE_INDICATOR, results.all().back().first);
}

TEST_F(progress_window, escape_and_the_title_bar_close_do_nothing) {
  QTest::keyClick(dialog, Qt::Key_Escape);
  dialog->close();
  QTest::qWait(50);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(0u, results.count());
}

TEST_F(progress_window, a_close_of_the_window_within_the_delay_reports_nothing) {
  feed({{8, nullptr, 0}, {12, nullptr, 0xDE0A}});
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->isVisible(); }));
  QTest::mouseClick(child<QPushButton>("pbtn_close"), Qt::LeftButton);
  // Comes within the half second after the click, while the report is still pending, and must drop
  // it. The 800 ms wait below outlasts that delay, so a report that was not dropped would be
  // counted.
  close_ui(UI_CLOSE_PROGRESS);
  ASSERT_TRUE(settle([] {
    std::lock_guard<std::mutex> guard(links().lock);
    return links().progress == nullptr;
  }));
  QTest::qWait(800);
  EXPECT_EQ(0u, results.count());
}

// In a Qt host close_ui(-1) lets the Manager go, deleted when the host's loop
// gets there, and the next request makes a new one meanwhile: the old one's
// end leaves the new one's window and its language notice alone.
TEST_F(progress_window, a_released_manager_leaves_its_successor_whole) {
  close_ui(-1);
  // The close's queued deletes run; the old Manager's own deletion waits.
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(settle([] {
    std::lock_guard<std::mutex> guard(links().lock);
    return links().progress == nullptr;
  }));
  ASSERT_EQ(0, show_progress_ui(nullptr, [this](ui_result r) { results.add(r); }, &notify));
  ASSERT_TRUE(settle([this] { return (dialog = window()) != nullptr; }));
  // Forces the old Manager's deletion now, when its successor already has a window. Run any
  // earlier, it would not show whether the old one's end harms the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(dialog, window()) << "the new Manager's window outlives the old Manager";
  lang_set_code_page(LANG_CP_ENGLISH);
  EXPECT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->text() == "Finish Scan"; }))
      << "the new Manager still hears of language changes";
  lang_set_code_page(LANG_CP_CHINESE);
}

TEST_F(progress_window, english_texts_follow_the_language_library) {
  lang_set_code_page(LANG_CP_ENGLISH);
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->text() == "Finish Scan"; }));
  // The null text makes the window use its own end text, and this status keeps it open through the
  // language changes below.
  feed({{12, nullptr, 0xDE0A}});
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->isVisible(); }));
  EXPECT_EQ(QString("Scan status"), dialog->windowTitle());
  EXPECT_EQ(QString("Scan completed"), child<QLabel>("label")->text());
  EXPECT_EQ(QString("Total scanned images: 0"), child<QLabel>("label_totalImgRecived")->text());
  uitest::screenshot(dialog, "progress_finished_en");
  lang_set_code_page(LANG_CP_CHINESE);
  ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_close")->text() == QString("完成扫描"); }));
  EXPECT_EQ(QString("总计图片扫描数:0"), child<QLabel>("label_totalImgRecived")->text());
  EXPECT_EQ(QCoreApplication::translate("Dialog_progress_ui", "Scan completed"), child<QLabel>("label")->text())
      << "the window's own end text follows the language";
  // translate returns its source text when no translation is loaded, so the check above would also
  // pass on an untranslated label. This one rules that out.
  EXPECT_NE(QString("Scan completed"), child<QLabel>("label")->text());
  uitest::screenshot(dialog, "progress_finished_zh");
}

TEST_F(progress_window, screenshots_while_scanning) {
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    lang_set_code_page(cp);
    const QString cancel = cp == LANG_CP_CHINESE ? QString("取消扫描") : QString("Cancel Scan");
    // The button's text shows that the language change has reached the window; a screenshot taken
    // earlier could mix languages.
    ASSERT_TRUE(settle([this, cancel] { return child<QPushButton>("pbtn_cancelScan")->text() == cancel; }));
    feed({{8, nullptr, 0}, {10, nullptr, 0}});
    ASSERT_TRUE(settle([this] { return child<QPushButton>("pbtn_cancelScan")->isVisible(); }));
    QCoreApplication::processEvents();
    uitest::screenshot(dialog, cp == LANG_CP_CHINESE ? "progress_scanning_zh" : "progress_scanning_en");
  }
  lang_set_code_page(LANG_CP_CHINESE);
}

}  // namespace
