// The real library in a host without Qt: one private GUI thread for callers
// on any thread, kept across unloading; the progress window and the error
// box through the exports; and, with no display, exports that answer as
// cancelled at once.
#include <xcb/xcb.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "host_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

host::library& lib() {
  static host::library l = [] {
    host::library made;
    made.load();
    return made;
  }();
  return l;
}

// Qt's complaints about objects used from the wrong thread fail the test.
std::mutex messages_lock;
std::vector<std::string> thread_complaints;
void record_message(QtMsgType, const QMessageLogContext&, const QString& text) {
  const std::string t = text.toStdString();
  for (const char* bad : {"different thread", "another thread", "Cannot create children", "Timers cannot"}) {
    if (t.find(bad) != std::string::npos) {
      std::lock_guard<std::mutex> guard(messages_lock);
      thread_complaints.push_back(t);
    }
  }
  std::fprintf(stderr, "%s\n", t.c_str());
}
const bool handler_installed = [] {
  qInstallMessageHandler(&record_message);
  return true;
}();

struct results {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<ui_result> seen;
  ui_result_callback callback() {
    return [this](ui_result r) {
      std::lock_guard<std::mutex> guard(lock);
      seen.push_back(r);
      changed.notify_all();
    };
  }
  bool wait_count(size_t n) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(20), [&] { return seen.size() >= n; });
  }
};

class host_process : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib().handle) << dlerror(); }
  void TearDown() override {
    std::lock_guard<std::mutex> guard(messages_lock);
    EXPECT_TRUE(thread_complaints.empty()) << thread_complaints.front();
  }
};

// Must run first: nothing has loaded a store yet.
TEST_F(host_process, the_configuration_is_empty_before_any_load) {
  char* text = lib().config_content("any", 0);
  EXPECT_STREQ("{}", text);
  lib().free_block(text);
  EXPECT_EQ(nullptr, QCoreApplication::instance()) << "nothing starts before a request that needs it";
}

// Callers on several threads at once start one GUI thread, which is none of
// theirs; one progress window serves them all.
TEST_F(host_process, callers_on_any_thread_share_one_gui_thread) {
  const auto asked = clock_type::now();
  std::vector<std::thread> callers;
  std::vector<progress_event_callback> notify(4);
  std::atomic<int> returned{0};
  for (size_t i = 0; i < notify.size(); ++i) {
    callers.emplace_back([&, i] {
      lib().show_progress(nullptr, nullptr, &notify[i]);
      ++returned;
    });
  }
  for (std::thread& t : callers) t.join();
  const auto shown = clock_type::now();
  EXPECT_EQ(4, returned.load());
  ASSERT_NE(nullptr, QCoreApplication::instance());
  QThread* gui = QCoreApplication::instance()->thread();
  EXPECT_NE(QThread::currentThread(), gui);
  int windows = 0;
  host::on_gui([&] {
    EXPECT_EQ(gui, QThread::currentThread());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Dialog_progress_ui") ++windows;
  });
  EXPECT_EQ(1, windows);
  int filled = 0;
  for (const auto& n : notify) filled += n ? 1 : 0;
  EXPECT_EQ(1, filled) << "only the call that made the window fills its notify target";
  const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(shown - asked).count());
  std::fprintf(stderr, "first export to a shown window (%s): %ld ms\n",
               QGuiApplication::platformName().toStdString().c_str(), ms);
  RecordProperty("first_window_ms", static_cast<int>(ms));

  // Unloaded by its host and loaded again, the library keeps its thread.
  lib().close(-1);
  ASSERT_EQ(0, dlclose(lib().handle));
  EXPECT_NE(nullptr, dlopen((host::program_folder() + "libRyTwainUI.so").c_str(), RTLD_NOW | RTLD_NOLOAD))
      << "the library pinned itself";
  ASSERT_TRUE(lib().load());
  progress_event_callback again;
  lib().show_progress(nullptr, nullptr, &again);
  EXPECT_EQ(gui, QCoreApplication::instance()->thread());
  EXPECT_TRUE(again) << "the window detached by close_ui(-1) was deleted; a new one fills the target";
  lib().close(UI_CLOSE_PROGRESS);
}

TEST_F(host_process, a_scan_reaches_the_progress_window_and_its_close_reaches_the_caller) {
  results r;
  progress_event_callback notify;
  lib().show_progress(nullptr, r.callback(), &notify);
  ASSERT_TRUE(notify);
  std::thread scan([&notify] {
    notify(8, nullptr, 0);
    notify(10, nullptr, 0);
    notify(10, nullptr, 0);
    notify(12, const_cast<char*>("done"), 0);
  });
  scan.join();
  ASSERT_TRUE(host::wait_on_gui([] {
    QWidget* w = host::visible_window("Dialog_progress_ui");
    return w && w->findChild<QLabel*>("label")->text() == "done";
  }));
  ASSERT_TRUE(r.wait_count(1));
  EXPECT_EQ(UI_RESULT_CLOSE_INDICATOR, r.seen.front());
  EXPECT_TRUE(host::wait_on_gui([] { return host::visible_window("Dialog_progress_ui") == nullptr; }));
  lib().close(UI_CLOSE_PROGRESS);
}

TEST_F(host_process, the_error_box_holds_its_caller_until_ok) {
  std::atomic<bool> returned{false};
  std::thread caller([&returned] {
    lib().show_messagebox(nullptr, 0, "设备未连接", 0);
    returned = true;
  });
  QMessageBox* box = nullptr;
  ASSERT_TRUE(host::wait_on_gui([&box] {
    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible();
  }));
  EXPECT_FALSE(returned.load());
  host::on_gui([box] {
    EXPECT_EQ(QString("设备未连接"), box->text());
    box->button(QMessageBox::Ok)->click();
  });
  caller.join();
  EXPECT_TRUE(returned.load());
}

// On X11 a host window of another toolkit becomes the window's transient
// parent.
TEST_F(host_process, a_foreign_x11_window_owns_the_progress_window) {
  lib().show_progress(nullptr, nullptr, nullptr);
  bool xcb = false;
  host::on_gui([&xcb] { xcb = QGuiApplication::platformName() == "xcb"; });
  lib().close(UI_CLOSE_PROGRESS);
  if (!xcb) GTEST_SKIP() << "X11 windows only on xcb";
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 600, 400, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  xcb_flush(c);
  // The deletion of the earlier window is queued; wait for it.
  ASSERT_TRUE(host::wait_on_gui([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Dialog_progress_ui") return false;
    return true;
  }));
  progress_event_callback notify;
  lib().show_progress(reinterpret_cast<host_window_handle>(static_cast<uintptr_t>(window)), nullptr, &notify);
  host::on_gui([window] {
    QWidget* w = host::visible_window("Dialog_progress_ui");
    ASSERT_NE(nullptr, w);
    QWindow* owner = w->windowHandle()->transientParent();
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ(static_cast<WId>(window), owner->winId());
    // Centred over the host window.
    EXPECT_NEAR(400, w->geometry().center().x(), 3);
    EXPECT_NEAR(300, w->geometry().center().y(), 3);
  });
  lib().close(UI_CLOSE_PROGRESS);
  xcb_disconnect(c);
}

// Without a display nothing may abort the host or wait.
TEST(no_display, every_export_answers_within_two_seconds) {
  ASSERT_TRUE(lib().handle) << dlerror();
  const auto start = clock_type::now();
  progress_event_callback notify;
  EXPECT_EQ(0, lib().show_progress(nullptr, [](ui_result) {}, &notify));
  EXPECT_FALSE(notify) << "the scan's end then goes straight to the caller";
  EXPECT_EQ(0, lib().show_messagebox(nullptr, 0, "no one sees this", 0));
  EXPECT_EQ(0, lib().close(-1));
  lib().pump();
  char* scheme = lib().apply_current("Nobody 1", nullptr, nullptr);
  EXPECT_STREQ("默认设置", scheme);
  lib().free_block(scheme);
  char* text = lib().config_content(nullptr, 0);
  EXPECT_STRNE("{}", text) << "the configuration exports still work";
  lib().free_block(text);
  EXPECT_LT(clock_type::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(nullptr, QCoreApplication::instance());
}

// Without a display the settings window counts as closed at once, reported
// from a thread of the library's. The caller frees what its callback uses
// once close_ui returns (the SANE library's driver object does), so a report
// under way holds close_ui back, and one that comes later is dropped.
TEST(no_display, a_closed_settings_window_reports_nothing_after_close_ui) {
  ASSERT_TRUE(lib().handle) << dlerror();
  struct report_gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, released = false, returned = false, closed = false;
  } gate;
  ASSERT_EQ(0, lib().show_setting(nullptr, nullptr, nullptr, "Nobody 1", false, [&gate](ui_result) {
    std::unique_lock<std::mutex> guard(gate.lock);
    gate.entered = true;
    gate.changed.notify_all();
    gate.changed.wait(guard, [&gate] { return gate.released; });
    gate.returned = true;
  }));
  {
    std::unique_lock<std::mutex> guard(gate.lock);
    ASSERT_TRUE(gate.changed.wait_for(guard, std::chrono::seconds(20), [&gate] { return gate.entered; }));
  }
  bool returned_at_close = false;
  std::thread closer([&gate, &returned_at_close] {
    lib().close(UI_CLOSE_SETTING);
    std::lock_guard<std::mutex> guard(gate.lock);
    returned_at_close = gate.returned;
    gate.closed = true;
    gate.changed.notify_all();
  });
  {
    // A close_ui that does not wait returns while the report is held here.
    std::unique_lock<std::mutex> guard(gate.lock);
    gate.changed.wait_for(guard, std::chrono::milliseconds(300), [&gate] { return gate.closed; });
    gate.released = true;
    gate.changed.notify_all();
  }
  closer.join();
  EXPECT_TRUE(returned_at_close) << "close_ui returned while the report was still running";

  // Closed before its report came: close_ui(-1) ends the report threads, and
  // none of them called after the close.
  std::atomic<int> after_close{0};
  std::atomic<bool> closed{false};
  for (int i = 0; i < 20; ++i) {
    closed = false;
    ASSERT_EQ(0, lib().show_setting(nullptr, nullptr, nullptr, "Nobody 1", false, [&](ui_result) {
      if (closed) ++after_close;
    }));
    lib().close(UI_CLOSE_ALL);
    closed = true;
  }
  EXPECT_EQ(0, lib().close(-1));
  EXPECT_EQ(0, after_close.load());
}

}  // namespace
