// The library as the SANE library loads it, under the data source's use:
// the SANE library bound by name over an emulated scanner shows our progress
// window during a scan, and the window closes itself after it.
#include <QLabel>
#include <QLineEdit>

#include "binding_harness.h"
#include "host_support.h"

namespace {

TEST(sane_stack, the_progress_window_follows_a_two_sheet_scan_and_closes_itself) {
  harness::binding& b = harness::binding::get();
  ASSERT_TRUE(b.complete()) << dlerror();
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 3, 2)));
  ASSERT_EQ(0, b.initialize(0));
  const int id = harness::device_id(harness::ds500);
  ASSERT_TRUE(harness::wait_listed(b, id));
  ISaneInvoker* scanner = nullptr;
  ASSERT_EQ(0, b.open_scanner(id, &scanner, false));
  ASSERT_NE(nullptr, QCoreApplication::instance()) << "opening applied the device's scheme and started our GUI";

  harness::event_log events;
  scanner->set_event_callback(&harness::event_log::handler, &events);
  ASSERT_TRUE(scanner->ui_show_progress(nullptr, true));
  bool shown = false;
  host::on_gui([&shown] { shown = host::visible_window("Dialog_progress_ui") != nullptr; });
  EXPECT_TRUE(shown);
  ASSERT_EQ(0, scanner->start());
  int pages = 0;
  while (scanner->wait_image(-1) > 0) {
    if (pages == 0) {
      host::on_gui([&shown] { shown = host::visible_window("Dialog_progress_ui") != nullptr; });
      EXPECT_TRUE(shown) << "shown while the scan runs";
    }
    IScanImg* img = scanner->take_image(TRANSFER_NATIVE);
    ASSERT_NE(nullptr, img);
    img->release();
    scanner->discard_image();
    ++pages;
  }
  EXPECT_EQ(4, pages);
  EXPECT_TRUE(events.wait_for(SCANNER_EVENT_UI_CLOSE_INDICATOR));
  EXPECT_TRUE(host::wait_on_gui([] { return host::visible_window("Dialog_progress_ui") == nullptr; }));
  QString total;
  host::on_gui([&total] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Dialog_progress_ui") total = w->findChild<QLabel*>("label_totalImgRecived")->text();
  });
  EXPECT_EQ(QString("总计图片扫描数:4"), total);
  scanner->release();
  EXPECT_EQ(0, b.uninitialize(0));
  kxsim::reset();
}

}  // namespace
