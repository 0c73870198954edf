// The fallback settings window over the SANE library and an emulated
// scanner in this process, on an X display (run under Xvfb): pages per
// option group, a changed resolution recorded in a new scheme, Scan and OK
// reaching the data source's event function, the pages scanned at the new
// resolution, and the store saved when the window goes away.
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "binding_harness.h"
#include "dialog_texts.h"
#include "dlg_message.h"
#include "dlg_setting.h"
#include "fallback_dialogs.h"
#include "lang.h"
#include "sane_config_schm.h"
#include "sane_ex.h"
#include "scanner_cfg.h"
#include "slider_geometry.h"
#include "twain_ui_binding.h"
#include "ui_thread.h"
#include "window_test_support.h"

extern "C" int initialize(int);
extern "C" int uninitialize(int);
extern "C" int open_scanner(int device_id, ISaneInvoker** out, bool show_error);
extern "C" bool is_scanner_online(int device_id);

using namespace window_test;

namespace {

TEST(SliderGeometry, WidthAndTicksFollowTheSteps) {
  const struct {
    double minimum, maximum, step;
    bool fixed;
    int width;
    bool ticks;
  } cases[] = {{0, 10, 1, false, 100, true},
               {0, 100, 1, false, 100, false},
               {0, 1000, 1, false, 200, false},
               {0, 1, 0.01, true, 100, false}};
  for (const auto& c : cases) {
    const slider_geometry g = slider_for(c.minimum, c.maximum, c.step, c.fixed);
    EXPECT_EQ(g.width, c.width) << c.maximum;
    EXPECT_EQ(g.ticks, c.ticks) << c.maximum;
  }
}

class events_seen {
 public:
  static int handler(int event, void* param) {
    auto* self = static_cast<events_seen*>(param);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->events_.push_back(event);
    self->changed_.notify_all();
    return 0;
  }
  bool wait_for(int event) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (int e : events_)
        if (e == event) return true;
      return false;
    });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> events_;
};

// An emulated scanner of a family: its entry for the emulator and the
// driver's device id.
struct family_device {
  const char* family;
  nlohmann::json entry;
  int id;
};

family_device device_of(const std::string& family) {
  if (family == "brelo")
    return {"brelo",
            {{"id", "brelo1"}, {"model", "brelo"}, {"vendor_id", kx::edition::brand_vendor_id},
             {"product_id", 0x0210}, {"serial", "DS2100000075"}, {"ports", {3}}, {"firmware", "BR210A01"},
             {"paper", {{"sheets", 1}, {"size", "A4"}}}},
            harness::device_id(0x0210)};
  if (family == "cindra")
    return {"cindra",
            {{"id", "cindra1"}, {"model", "cindra"}, {"vendor_id", kx::edition::brand_vendor_id},
             {"product_id", 0x0430}, {"serial", "CD0123456789AB"}, {"ports", {4}}, {"firmware", "CDRA230801"},
             {"paper", {{"sheets", 1}, {"size", "A4"}}}},
            harness::device_id(0x0430)};
  return {"fremo", harness::fremo_device("fremo1", 2, 1), harness::device_id(harness::ds500)};
}

// The SANE library initialised without the settings library, one emulated
// scanner of a family opened through it, in one language.
class window_over_device {
 protected:
  void open(const std::string& family, const std::string& language) {
    ASSERT_NE(maker(), nullptr) << "no display: run under xvfb-run";
    set_fallback_dialog_maker(maker());
    // The SANE library takes its language from its configuration.
    const std::string config =
        std::string(getenv("XDG_DATA_HOME")) + "/" + kx::edition::product_folder_word + "/config/";
    ASSERT_EQ(system(("mkdir -p '" + config + "'").c_str()), 0);
    sane_test::write_file(config + "debug.cfg",
                          std::string("[language]\ncode-page=") + (language == "en" ? "20127" : "936") + "\n");
    ASSERT_EQ(initialize(0), 0);
    // The settings library may lie beside the SANE library: initialize binds
    // it, so the test takes it away again to reach the fallback window.
    set_twain_ui_for_test(twain_ui_binding{});
    use_language(language);
    const family_device plugged = device_of(family);
    id = plugged.id;
    ASSERT_TRUE(kxsim::plug(plugged.entry));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!is_scanner_online(id)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit);
      std::this_thread::yield();
    }
    ASSERT_EQ(open_scanner(id, &device, false), 0);
    // Opening applies the device's defaults, but the language stays the one
    // of the configuration.
    EXPECT_EQ(lang_get_cur_code_page(), language == "en" ? LANG_CP_ENGLISH : LANG_CP_CHINESE);
    device->set_event_callback(&events_seen::handler, &events);
  }
  void close() {
    if (device) device->release();
    kxsim::reset();
    uninitialize(0);
    set_fallback_dialog_maker(nullptr);
    use_language("zh");
  }
  int resolution() {
    int current = -1;
    device->get_value(
        SANE_OPT_ID_RESOLUTION,
        [](const void* value, unsigned flags, unsigned, void* param) {
          if (flags & SANE_REPORT_CURRENT) *static_cast<int*>(param) = *static_cast<const int*>(value);
          return true;
        },
        &current);
    return current;
  }

  int id = 0;
  ISaneInvoker* device = nullptr;
  events_seen events;
};

// Every row of every page comes into view by the mouse wheel over its page,
// beside the page's scroll bar, in a window that fits the 1024x768 screen;
// a taller window gives its pages the room and keeps its buttons below
// them (UI thread).
void expect_every_row_reachable(dlg_setting& window) {
  int sx, sy, sw, sh;
  Fl::screen_work_area(sx, sy, sw, sh, 0);
  EXPECT_LE(window.hwnd->h(), sh - 100);
  bool scrolls = false;
  for (size_t i = 0; i < window.pages().size(); ++i) {
    window.show_page(i);
    // Drawn as the user sees it: the scroll bar takes its range when drawn.
    Fl::flush();
    const dlg_page& page = *window.pages()[i];
    Fl_Scroll* scroll = page.group;
    const int bar = scroll->scrollbar.visible() ? scroll->scrollbar.w() : 0;
    scrolls = scrolls || bar > 0;
    for (const auto& row : page.rows()) {
      Fl_Widget* c = row.main;
      if (!c || !c->visible()) continue;
      for (int turns = 0; c->y() + c->h() > scroll->y() + scroll->h() && turns < 500; ++turns) {
        // Over the titles' margin, where no control takes the wheel.
        Fl::e_x = scroll->x() + 3;
        Fl::e_y = scroll->y() + scroll->h() / 2;
        Fl::e_dx = 0;
        Fl::e_dy = 1;
        const int before = scroll->yposition();
        window.hwnd->handle(FL_MOUSEWHEEL);
        if (scroll->yposition() == before) break;
      }
      EXPECT_LE(c->y() + c->h(), scroll->y() + scroll->h()) << page.title << ": option " << row.option;
      EXPECT_GE(c->y(), scroll->y()) << page.title << ": option " << row.option;
      EXPECT_LE(c->x() + c->w(), scroll->x() + scroll->w() - bar) << page.title << ": option " << row.option;
    }
    scroll->scroll_to(0, 0);
  }
  window.show_page(0);
  if (!scrolls) return;
  Fl_Widget* page = window.pages().front()->group;
  Fl_Widget* ok = window.item(dlg_setting::id_ok);
  const int page_h = page->h(), ok_y = ok->y();
  window.hwnd->size(window.hwnd->w(), window.hwnd->h() + 40);
  EXPECT_EQ(page->h(), page_h + 40);
  EXPECT_EQ(ok->y(), ok_y + 40);
  window.hwnd->size(window.hwnd->w(), window.hwnd->h() - 40);
}

class SettingsWindow : public ::testing::TestWithParam<const char*>, public window_over_device {
 protected:
  void SetUp() override { open("fremo", GetParam()); }
  void TearDown() override { close(); }
};

TEST_P(SettingsWindow, ResolutionChangedOnThePageIsScannedAndRecorded) {
  ASSERT_TRUE(device->ui_show_setting(nullptr, true, false));
  dlg_setting* window = nullptr;
  ASSERT_TRUE(wait_until([&] {
    window = newest<dlg_setting>();
    return window && window->hwnd->shown();
  }));
  dlg_page* page = nullptr;
  on_ui([&] {
    EXPECT_GE(window->pages().size(), 2u) << "a page per option group";
    EXPECT_TRUE(window->item(dlg_setting::id_scan)->visible());
    for (const auto& p : window->pages())
      if (p->resolution_option > 0) page = p.get();
    shoot(*window, std::string("settings-fremo-") + GetParam());
    expect_every_row_reachable(*window);
  });
  ASSERT_NE(page, nullptr);
  on_ui([&] {
    dlg_page::option_row* row = page->row_of(page->resolution_option);
    ASSERT_NE(row, nullptr);
    Fl_Widget* control = row->main;
    if (auto* spin = dynamic_cast<Fl_Spinner*>(control)) {
      spin->value(300);
    } else if (auto* choice = dynamic_cast<Fl_Choice*>(control)) {
      choice->value(choice->find_index("300"));
    }
    page->value_changed(control);
  });
  EXPECT_EQ(resolution(), 300);
  on_ui([&] { window->press(dlg_setting::id_scan); });
  ASSERT_TRUE(events.wait_for(SCANNER_EVENT_UI_SCAN));
  EXPECT_TRUE(on_ui([&] { return newest<dlg_setting>() == window; })) << "the window stays during the scan";

  // The data source starts the scan; the pages come at the new resolution.
  ASSERT_TRUE(device->ui_show_progress(nullptr, false));
  ASSERT_EQ(device->start(), 0);
  ASSERT_GT(device->wait_image(-1), 0);
  int dpi = 0;
  ASSERT_TRUE(device->get_image_info(nullptr, nullptr, &dpi));
  EXPECT_EQ(dpi, 300);
  while (device->wait_image(-1) > 0) device->discard_image();

  on_ui([&] { window->press(dlg_setting::id_ok); });
  ASSERT_TRUE(events.wait_for(SCANNER_EVENT_UI_CLOSE_SETTING));
  ASSERT_TRUE(wait_until([&] { return newest<dlg_setting>() == nullptr; }));

  // The change went into a new scheme named after the default one, saved
  // with the store.
  const std::string path = std::string(getenv("XDG_DATA_HOME")) + "/DornellScan/config/";
  std::string file;
  for (const char* name : {"DS-500.cfg", "Dornell DS-500.cfg"})
    if (access((path + name).c_str(), F_OK) == 0) file = path + name;
  ASSERT_FALSE(file.empty()) << "no configuration file in " << path;
  auto* saved = new gb::scanner_cfg(gb::store_form::base64_members);
  ASSERT_EQ(saved->load_file(file.c_str()), 0);
  std::vector<std::string> names;
  saved->get_all_schemes(names);
  ASSERT_EQ(names.size(), 2u);
  const std::string stored = gb::scanner_cfg::default_scheme_name();
  EXPECT_TRUE(names[1] == stored + "-1" || names[1] == tr(stored.c_str()) + "-1") << names[1];
  gb::sane_config_schm* scheme = saved->get_scheme(names[1].c_str());
  ASSERT_NE(scheme, nullptr);
  std::string option, value;
  bool found = false;
  for (bool more = scheme->first_config(option, value); more; more = scheme->next_config(option, value))
    if (option == "resolution") found = value.size() == 4 && *reinterpret_cast<const int32_t*>(value.data()) == 300;
  EXPECT_TRUE(found);
  scheme->release();
  saved->release();
  unlink(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsWindow, ::testing::Values("zh", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The other families' windows, pictured: each group a page, the scheme
// buttons shown, Help without its manual told, the title bar's close ending
// the window through the SANE library.
class FamilyWindow : public ::testing::TestWithParam<std::tuple<const char*, const char*>>,
                     public window_over_device {
 protected:
  void SetUp() override { open(std::get<0>(GetParam()), std::get<1>(GetParam())); }
  void TearDown() override { close(); }
};

TEST_P(FamilyWindow, ShowsAPagePerGroup) {
  ASSERT_TRUE(device->ui_show_setting(nullptr, false, false));
  dlg_setting* window = nullptr;
  ASSERT_TRUE(wait_until([&] {
    window = newest<dlg_setting>();
    return window && window->hwnd->shown();
  }));
  on_ui([&] {
    EXPECT_GE(window->pages().size(), 2u);
    EXPECT_FALSE(window->item(dlg_setting::id_scan)->visible());
    for (int id : {dlg_setting::id_manager, dlg_setting::id_menu}) EXPECT_TRUE(window->item(id)->visible()) << id;
    bool resolution = false;
    for (const auto& p : window->pages()) resolution = resolution || p->resolution_option > 0;
    EXPECT_TRUE(resolution);
    shoot(*window, std::string("settings-") + std::get<0>(GetParam()) + "-" + std::get<1>(GetParam()));
    expect_every_row_reachable(*window);
    EXPECT_TRUE(window->item(dlg_setting::id_help)->visible());
  });
  // No manual lies beside this program: Help says why nothing opens.
  ui_thread::get()->post([window] { window->press(dlg_setting::id_help); });
  dlg_message* box = nullptr;
  ASSERT_TRUE(wait_until([&] { return (box = newest<dlg_message>()) != nullptr && box->hwnd->shown(); }));
  on_ui([&] {
    EXPECT_EQ(box->text(), sane_rysane_strstatus(static_cast<SANE_Status>(SCANNER_ERR_OPEN_FILE_FAILED)));
    shoot(*box, std::string("help-missing-") + std::get<0>(GetParam()) + "-" + std::get<1>(GetParam()));
    box->press_ok();
  });
  ASSERT_TRUE(wait_until([&] { return newest<dlg_message>() == nullptr; }));
  // The title bar's close ends the window as its OK does.
  on_ui([&] { close_by_title_bar(*window); });
  ASSERT_TRUE(events.wait_for(SCANNER_EVENT_UI_CLOSE_SETTING));
  ASSERT_TRUE(wait_until([&] { return newest<dlg_setting>() == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyWindow,
                         ::testing::Combine(::testing::Values("brelo", "cindra"), ::testing::Values("zh", "en")),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, const char*>>& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

}  // namespace
