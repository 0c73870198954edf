// Generated settings pages over a fake SANE device (under Xvfb): the rows
// per type and constraint, the alignment column, values the driver adjusts
// or refuses, texts cut to their option's size, and reloads.
#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_texts.h"
#include "ui_thread.h"
#include "dlg_cfg_mgr.h"
#include "dlg_input.h"
#include "dlg_message.h"
#include "dlg_save_scheme.h"
#include "sane_config_schm.h"
#include "scanner_cfg.h"
#include "dlg_setting.h"
#include "window_test_support.h"

using namespace window_test;

namespace {

// Options: 1 "help" before any group, 2 group "Basic", 3 bool "flag",
// 4 int "resolution" 100..600 (odd values come back one lower, as inexact),
// 5 string "name" of 8 bytes, 6 int "limit" without constraint that the
// driver refuses above 50, 7 group "More", 8 fixed "gamma" 0..1 step .01.
struct fake_device {
  // The descriptors keep pointers to these two ranges, so a device must stay where it was built; a
  // copy would still refer to the ranges of the first one.
  SANE_Range resolution_range{100, 600, 1};
  SANE_Range gamma_range{0, SANE_FIX(1), SANE_FIX(0.01)};
  std::vector<SANE_Option_Descriptor> options;
  SANE_Word flag = 0, resolution = 200, limit = 10, gamma = SANE_FIX(0.5);
  char name[8] = "abc";
  // The help button and attempts to set resolution or name, in order of arrival. Reads and the
  // other options leave no entry.
  std::vector<std::string> calls;

  // Option numbers follow from the order of the pushes, first one 1, and control() switches on
  // those numbers. An option inserted in the middle shifts all later cases.
  fake_device() {
    auto make = [](const char* n, const char* title, SANE_Value_Type type, SANE_Int size) {
      // Zeroed, so an option has no constraint unless one is assigned afterwards.
      SANE_Option_Descriptor d{};
      d.name = n;
      d.title = title;
      d.desc = "";
      d.type = type;
      d.size = size;
      return d;
    };
    options.push_back(make("help", "Help", SANE_TYPE_BUTTON, 0));
    options.push_back(make("", "Basic", SANE_TYPE_GROUP, 0));
    options.push_back(make("flag", "A flag", SANE_TYPE_BOOL, 4));
    SANE_Option_Descriptor r = make("resolution", "Resolution", SANE_TYPE_INT, 4);
    r.constraint_type = SANE_CONSTRAINT_RANGE;
    r.constraint.range = &resolution_range;
    r.desc = "Dots per inch";
    options.push_back(r);
    options.push_back(make("name", "Name", SANE_TYPE_STRING, 8));
    // The widest title on its page: the layout test relies on it to place the column of value
    // controls.
    options.push_back(make("limit", "A much longer title", SANE_TYPE_INT, 4));
    options.push_back(make("", "More", SANE_TYPE_GROUP, 0));
    SANE_Option_Descriptor g = make("gamma", "Gamma", SANE_TYPE_FIXED, 4);
    g.constraint_type = SANE_CONSTRAINT_RANGE;
    g.constraint.range = &gamma_range;
    options.push_back(g);
  }
  // The callbacks ignore the handle and find the device here, so only one fake device can be in
  // use at a time.
  static fake_device* self;
  static const SANE_Option_Descriptor* descriptor(SANE_Handle, uintptr_t n) {
    // Option 0, which SANE reserves for the option count, gets null here, as does any number past
    // the last option.
    return n >= 1 && n <= self->options.size() ? &self->options[n - 1] : nullptr;
  }
  static SANE_Status control(SANE_Handle, uintptr_t n, SANE_Action action, void* value, SANE_Int* info) {
    // Cleared on every call, so only an adjusted resolution reports anything to the caller.
    if (info) *info = 0;
    SANE_Word* word = static_cast<SANE_Word*>(value);
    const bool set = action == SANE_ACTION_SET_VALUE;
    switch (n) {
      case 1:
        self->calls.push_back("help");
        return SANE_STATUS_GOOD;
      case 3:
        set ? void(self->flag = *word) : void(*word = self->flag);
        return SANE_STATUS_GOOD;
      case 4:
        if (set) {
          // Logged before the adjustment: a request for 301 is recorded as 301 although 300 is
          // stored.
          self->calls.push_back("resolution " + std::to_string(*word));
          // The adjusted value goes back through the caller's own buffer with a good status, so
          // the inexact flag is the explicit sign that 301 became 300.
          if (*word % 2) {
            *word -= 1;
            if (info) *info = SANE_INFO_INEXACT;
          }
          self->resolution = *word;
        } else {
          *word = self->resolution;
        }
        return SANE_STATUS_GOOD;
      case 5:
        if (set) {
          self->calls.push_back(std::string("name ") + static_cast<const char*>(value));
          // Both directions copy all 8 bytes whatever the length of the text, so the caller's
          // buffer must have the option's full size.
          memcpy(self->name, value, sizeof(self->name));
        } else {
          memcpy(value, self->name, sizeof(self->name));
        }
        return SANE_STATUS_GOOD;
      case 6:
        // A refused value leaves the device unchanged, and the buffer is overwritten with the kept
        // one: asking for 99 returns 10 together with the error status.
        if (set && *word > 50) {
          *word = self->limit;  // what the device keeps
          return SANE_STATUS_INVAL;
        }
        set ? void(self->limit = *word) : void(*word = self->limit);
        return SANE_STATUS_GOOD;
      case 8:
        set ? void(self->gamma = *word) : void(*word = self->gamma);
        return SANE_STATUS_GOOD;
      // Reached by the groups, 2 and 7, which have no value, and by unknown numbers.
      default:
        return SANE_STATUS_UNSUPPORTED;
    }
  }
};
fake_device* fake_device::self = nullptr;

// Each test runs once per interface language. The fixture builds a fresh fake device and a window
// on it, and windows are touched through on_ui() or posted work, so that FLTK is used from its own
// thread.
class Pages : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(maker(), nullptr) << "no display: run under xvfb-run";
    use_language(GetParam());
    // Has to precede the window, which reads the options through these callbacks as it builds its
    // pages.
    fake_device::self = &device;
    api.get_option_descriptor_ex = &fake_device::descriptor;
    api.control_option_ex = &fake_device::control;
    window = on_ui([&] { return new dlg_setting(nullptr, api, nullptr, false, "Fake"); });
  }
  void TearDown() override {
    close_window();
    use_language("zh");
  }
  // The window saves its store as it goes: before the store is released.
  void close_window() {
    // TearDown comes here again after tests that closed the window themselves; the pointer is null
    // by then and deleting null does nothing.
    on_ui([&] {
      delete window;
      return 0;
    });
    window = nullptr;
  }
  // Presses OK (or Return, as a shortcut the window dispatches) on the
  // message box the page shows; answers its text.
  std::string answer_box(bool by_return = false) {
    dlg_message* box = nullptr;
    // The box comes up on the other thread, so its existence and its being shown are both awaited.
    // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(wait_until([&] { return (box = newest<dlg_message>()) != nullptr && box->hwnd->shown(); }));
    if (!box) return std::string();
    return on_ui([&] {
      // Copied first, since pressing OK closes the box.
      const std::string text = box->text();
      if (by_return) {
        // Sets the event state FLTK would hold for a plain Return, without modifiers, before the
        // shortcut is handed to the window.
        Fl::e_keysym = FL_Enter;
        Fl::e_state = 0;
        EXPECT_NE(box->hwnd->handle(FL_SHORTCUT), 0) << "Return presses OK";
      } else {
        box->press_ok();
      }
      return text;
    });
  }

  fake_device device;
  sane_api_table api{};
  dlg_setting* window = nullptr;
};

TEST_P(Pages, RowsFollowTypeAndConstraint) {
  on_ui([&] {
    // One page per group. The help button stands before the first group and becomes the window's
    // Help button instead of a row.
    ASSERT_EQ(window->pages().size(), 2u);
    EXPECT_EQ(window->help_option, 1);
    EXPECT_TRUE(window->item(dlg_setting::id_help)->visible());
    EXPECT_FALSE(window->item(dlg_setting::id_scan)->visible());
    dlg_page& basic = *window->pages()[0];
    EXPECT_EQ(basic.title, "Basic");
    ASSERT_EQ(basic.rows().size(), 4u);
    const dlg_page::option_row& flag = basic.rows()[0];
    EXPECT_EQ(flag.controls.size(), 1u);
    EXPECT_EQ(flag.controls[0]->x(), basic.group->x() + basic.left_margin) << "check-box rows never move";
    const dlg_page::option_row& resolution = basic.rows()[1];
    ASSERT_EQ(resolution.controls.size(), 5u) << "title, minimum, slider, maximum, field";
    // (500 + 100) / 200 * 100 gives 300 in whole numbers, which is limited to 200.
    EXPECT_EQ(resolution.slider->w(), 200) << "500 steps";
    EXPECT_EQ(std::string(resolution.controls[1]->label()), "100");
    EXPECT_EQ(std::string(resolution.controls[3]->label()), "600");
    EXPECT_EQ(static_cast<Fl_Spinner*>(resolution.main)->value(), 200);
    EXPECT_EQ(std::string(resolution.main->tooltip()), "Dots per inch");
    const dlg_page::option_row& limit = basic.rows()[3];
    ASSERT_EQ(limit.controls.size(), 2u) << "title and field";
    // Without a constraint the device gives no upper bound, so the field has to bring its own.
    EXPECT_EQ(static_cast<Fl_Spinner*>(limit.main)->maximum(), 10000);
    // One column: every value control starts right of the widest title.
    EXPECT_EQ(resolution.controls[1]->x(), limit.controls[1]->x());
    EXPECT_GE(limit.controls[1]->x(), limit.controls[0]->x() + limit.controls[0]->w());
    const dlg_page::option_row& gamma = window->pages()[1]->rows()[0];
    // Far fewer than 300 steps, so the slider keeps the least width. Limits of a fixed-point
    // option are labelled with two decimals.
    EXPECT_EQ(gamma.slider->w(), 100);
    EXPECT_EQ(std::string(gamma.controls[3]->label()), "1.00");
    shoot(*window, std::string("settings-fake-") + GetParam());
  });
  on_ui([&] { window->press(dlg_setting::id_help); });
  // The whole log is compared, so this also shows that building the pages set neither resolution
  // nor name.
  EXPECT_EQ(device.calls, std::vector<std::string>{"help"});
}

TEST_P(Pages, AdjustedValuesAreToldAndShownEverywhere) {
  dlg_page* page = on_ui([&] { return window->pages()[0].get(); });
  on_ui([&] {
    const dlg_page::option_row& row = page->rows()[1];
    static_cast<Fl_Spinner*>(row.main)->value(301);
    // Posted instead of run through on_ui(): value_changed() stays in the message box until it is
    // answered, and this thread, which has to answer it, would be stuck waiting for the call to
    // return.
    ui_thread::get()->post([page, main = row.main] { page->value_changed(main); });
  });
  const std::string text = answer_box();
  // Put together with tr() so that one expectation serves both languages. 301 is odd, so the fake
  // device settles on 300.
  EXPECT_EQ(text, tr("原参数") + " \"301\" " + tr("不精确或设备不支持，已调整为") + "300");
  ASSERT_TRUE(wait_until([&] { return newest<dlg_message>() == nullptr; }));
  on_ui([&] {
    const dlg_page::option_row& row = page->rows()[1];
    // Field, slider and the page's own copy of the resolution must agree on what the device took.
    EXPECT_EQ(static_cast<Fl_Spinner*>(row.main)->value(), 300);
    EXPECT_EQ(static_cast<Fl_Slider*>(row.slider)->value(), 300);
    EXPECT_EQ(page->resolution_value, 300);
  });

  // A refused value: only the changed control shows what the device keeps.
  on_ui([&] {
    const dlg_page::option_row& row = page->rows()[3];
    static_cast<Fl_Spinner*>(row.main)->value(99);
    ui_thread::get()->post([page, main = row.main] { page->value_changed(main); });
  });
  // This box is answered with Return, which covers the keyboard path as well.
  EXPECT_NE(answer_box(true).find(tr("此设备不支持将") + " \"A much longer title\" "), std::string::npos);
  ASSERT_TRUE(wait_until([&] { return newest<dlg_message>() == nullptr; }));
  EXPECT_EQ(on_ui([&] { return static_cast<Fl_Spinner*>(page->rows()[3].main)->value(); }), 10);

  // A text longer than the option is cut before it is sent.
  on_ui([&] {
    const dlg_page::option_row& row = page->rows()[2];
    // Twelve characters for an option of 8 bytes. No box is expected, so the change can run
    // directly in on_ui().
    static_cast<Fl_Input*>(row.main)->value("abcdefghijkl");
    page->value_changed(row.main);
  });
  EXPECT_EQ(device.calls.back(), "name abcdefgh");

  // A reload shows what the device holds.
  device.resolution = 450;
  // The device was changed behind the page's back, so the new value can only come from rereading
  // it.
  on_ui([&] { window->reload_options(); });
  EXPECT_EQ(on_ui([&] { return static_cast<Fl_Spinner*>(page->rows()[1].main)->value(); }), 450);
}

// The stored value of resolution in a scheme of the store, -1 without one.
int stored_resolution(gb::scanner_cfg* store, const std::string& scheme_name) {
  // The scheme comes with a reference that has to be released, hence no early return once it is
  // found.
  gb::sane_config_schm* scheme = store->get_scheme(scheme_name.c_str());
  if (!scheme) return -1;
  int found = -1;
  std::string option, value;
  // Values are raw bytes held in a string; one counts as a resolution only if it is exactly four
  // bytes long, the size copied into the int.
  for (bool more = scheme->first_config(option, value); more; more = scheme->next_config(option, value))
    if (option == "resolution" && value.size() == 4) memcpy(&found, value.data(), 4);
  scheme->release();
  return found;
}

TEST_P(Pages, ChangesAreRecordedInSchemesAndTheMenuSelectsThem) {
  auto* store = new gb::scanner_cfg(gb::store_form::base64_members);
  store->set_translator([](const std::string& text) { return tr(text.c_str()); });
  const SANE_Word initial = 200;
  store->record_default(4, "resolution", "Resolution", 1, &initial, 4);
  // The window is given this address and writes the flag through it, so the variable must outlive
  // the window.
  unsigned char temporary = 0;
  std::vector<bool> applied;  // true: a scheme, false: the defaults
  const std::string path = std::string(getenv("TMPDIR")) + "/fake.cfg";
  on_ui([&] {
    window->set_config(store, path, &temporary,
                       [&](gb::sane_config_schm* scheme) { applied.push_back(scheme != nullptr); });
  });
  // Setting an FLTK field from code does not run its callback, so value_changed() is called by
  // hand. To be used on the UI thread only.
  auto change_resolution = [&](int dpi) {
    dlg_page* page = window->pages()[0].get();
    static_cast<Fl_Spinner*>(page->rows()[1].main)->value(dpi);
    page->value_changed(page->rows()[1].main);
  };
  // The name expected for an automatic scheme is the translated default name with a number
  // appended.
  const std::string first = tr("默认设置") + "-1";
  // A change while the default scheme is current: a new scheme, kept at OK
  // without asking.
  on_ui([&] {
    change_resolution(400);
    EXPECT_EQ(store->get_current_scheme_name(), first);
    window->press(dlg_setting::id_ok);
    EXPECT_EQ(newest<dlg_save_scheme>(), nullptr);
  });
  EXPECT_EQ(stored_resolution(store, first), 400);
  const auto menu = on_ui([&] { return window->scheme_menu(); });
  ASSERT_EQ(menu.size(), 2u);
  // Each menu entry pairs a name with whether it is checked; only the current scheme may be.
  EXPECT_EQ(menu[0], std::make_pair(tr("默认设置"), false));
  EXPECT_EQ(menu[1], std::make_pair(first, true));

  // A named scheme changed and left with OK: all three choices; discarding
  // keeps the stored value and raises the temporary flag.
  on_ui([&] {
    window->choose_scheme(first);
    change_resolution(500);
  });
  // Exactly one entry: creating the automatic scheme applied nothing, only choosing it from the
  // menu did.
  EXPECT_EQ(applied, std::vector<bool>{true});
  ui_thread::get()->post([&] { window->press(dlg_setting::id_ok); });
  dlg_save_scheme* prompt = nullptr;
  ASSERT_TRUE(wait_until([&] { return (prompt = newest<dlg_save_scheme>()) != nullptr && prompt->hwnd->shown(); }));
  on_ui([&] {
    // In order: discard, save into the current scheme, save as a new one. Discarding is
    // preselected, so click(1), the prompt's OK, discards.
    for (int id : {1035, 1036, 1037}) EXPECT_TRUE(prompt->item(id)->active()) << id;
    EXPECT_EQ(prompt->choice, dlg_save_scheme::choice_discard);
    shoot(*prompt, std::string("settings-save-prompt-") + GetParam());
    prompt->click(1);
  });
  ASSERT_TRUE(wait_until([&] { return newest<dlg_save_scheme>() == nullptr; }));
  EXPECT_EQ(temporary, 1);
  EXPECT_EQ(stored_resolution(store, first), 400);

  // The default entry: the device's defaults, every page reloaded.
  device.resolution = 200;
  // The callback of this test only records the call, so the device was put back to 200 by hand
  // just before; the reload then has something to show.
  on_ui([&] { window->choose_scheme(tr("默认设置")); });
  EXPECT_EQ(applied, (std::vector<bool>{true, false}));
  EXPECT_EQ(temporary, 0);
  EXPECT_EQ(on_ui([&] { return store->get_current_scheme_name(); }), tr("默认设置"));
  EXPECT_EQ(on_ui([&] { return static_cast<Fl_Spinner*>(window->pages()[0]->rows()[1].main)->value(); }), 200);
  on_ui([&] {
    delete window;
    window = nullptr;
    return 0;
  });
  // A second, empty store reads the file, so the 400 found can only have been written by the
  // closing window and not be left in memory.
  auto* saved = new gb::scanner_cfg(gb::store_form::base64_members);
  EXPECT_EQ(saved->load_file(path.c_str()), 0) << "saved when the window went away";
  EXPECT_EQ(stored_resolution(saved, first), 400);
  saved->release();
  store->release();
}

// A store whose option table knows the fake device's resolution (default
// 200), holding "Office" at 300 as its current scheme.
gb::scanner_cfg* office_store() {
  auto* store = new gb::scanner_cfg(gb::store_form::base64_members);
  store->set_translator([](const std::string& text) { return tr(text.c_str()); });
  const SANE_Word initial = 200, office = 300;
  store->record_default(4, "resolution", "Resolution", 1, &initial, 4);
  gb::sane_config_schm* scheme = store->create_scheme();
  // Recorded as raw bytes under option number 4, which the table entry above ties to the name
  // resolution.
  scheme->config_changed(4, &office, 4, false);
  store->add_scheme(scheme, "Office");
  // Gives up only the reference held here; the store goes on using the scheme. The store itself
  // passes to the caller, who must release it.
  scheme->release();
  store->select_scheme("Office");
  return store;
}

// Waits for the newest save prompt and answers (the choices it enables,
// the name its field offers).
std::pair<std::vector<bool>, std::string> prompt_offer(dlg_save_scheme*& prompt) {
  EXPECT_TRUE(wait_until([&] { return (prompt = newest<dlg_save_scheme>()) != nullptr && prompt->hwnd->shown(); }));
  if (!prompt) return {};
  return on_ui([&] {
    std::vector<bool> enabled;
    // The result lists whether discarding, saving into the current scheme and saving as new are
    // enabled, in that order.
    for (int id : {1035, 1036, 1037}) enabled.push_back(prompt->item(id)->active() != 0);
    return std::make_pair(enabled, std::string(static_cast<Fl_Input*>(prompt->item(1038))->value()));
  });
}

TEST_P(Pages, TheOpeningAfterADiscardStartsFromAWorkingScheme) {
  gb::scanner_cfg* store = office_store();
  unsigned char temporary = 0;
  const std::string path = std::string(getenv("TMPDIR")) + "/working.cfg";
  // Takes the window as an argument because this test replaces it halfway.
  auto change_resolution = [&](dlg_setting* w, int dpi) {
    dlg_page* page = w->pages()[0].get();
    static_cast<Fl_Spinner*>(page->rows()[1].main)->value(dpi);
    page->value_changed(page->rows()[1].main);
  };
  on_ui([&] {
    window->set_config(store, path, &temporary, [](gb::sane_config_schm*) {});
    // With the flag still 0, changes go to the store's current scheme and no working scheme
    // exists.
    EXPECT_EQ(window->working_scheme(), nullptr);
    change_resolution(window, 500);
  });
  // Discarded: the scheme keeps 300, the device keeps 500 for this scan.
  ui_thread::get()->post([&] { window->press(dlg_setting::id_ok); });
  dlg_save_scheme* prompt = nullptr;
  EXPECT_EQ(prompt_offer(prompt).first, (std::vector<bool>{true, true, true}));
  on_ui([&] { prompt->click(1); });
  ASSERT_TRUE(wait_until([&] { return newest<dlg_save_scheme>() == nullptr; }));
  ASSERT_EQ(temporary, 1);
  EXPECT_EQ(stored_resolution(store, "Office"), 300);
  EXPECT_EQ(device.resolution, 500);
  on_ui([&] {
    // The second window gets the same store, path and flag. The flag, left at 1 by the discard, is
    // what tells it that the device no longer matches the current scheme.
    delete window;
    window = new dlg_setting(nullptr, api, nullptr, true, "Fake");
    window->set_config(store, path, &temporary, [](gb::sane_config_schm*) {});
  });

  // The next opening records into a working scheme holding the device's values.
  on_ui([&] {
    gb::sane_config_schm* working = window->working_scheme();
    ASSERT_NE(working, nullptr);
    // The name is formed from the title and value of the setting that differs: the device holds
    // 500 where Office has 300.
    EXPECT_EQ(working->get_scheme_name(), "Resolution(500)");
    for (const auto& entry : window->scheme_menu()) EXPECT_FALSE(entry.second) << "nothing checked: " << entry.first;
  });
  EXPECT_NE(logged().find("TWAIN-app has changed 1 setting(s) after we applied stored scheme 'Office'\r\n"),
            std::string::npos);
  on_ui([&] { change_resolution(window, 560); });
  EXPECT_EQ(stored_resolution(store, "Office"), 300) << "the store's scheme records nothing";

  // Scan: only discarding and saving as a new scheme, and the window stays.
  ui_thread::get()->post([&] { window->press(dlg_setting::id_scan); });
  const auto offer = prompt_offer(prompt);
  // A working scheme does not belong to the store, so there is nothing to save into and the middle
  // choice is disabled.
  EXPECT_EQ(offer.first, (std::vector<bool>{true, false, true}));
  // The offered name has followed the latest change from 500 to 560.
  EXPECT_EQ(offer.second, "Resolution(560)");
  on_ui([&] {
    prompt->click(1037);
    static_cast<Fl_Input*>(prompt->item(1038))->value("Scan 560");
    prompt->click(1);
  });
  ASSERT_TRUE(wait_until([&] { return newest<dlg_save_scheme>() == nullptr; }));
  EXPECT_EQ(on_ui([&] { return newest<dlg_setting>(); }), window);
  // Device and current scheme agree again after the save, so the flag is cleared and the working
  // scheme is gone.
  EXPECT_EQ(temporary, 0);
  EXPECT_EQ(on_ui([&] { return store->get_current_scheme_name(); }), "Scan 560");
  EXPECT_EQ(stored_resolution(store, "Scan 560"), 560);
  EXPECT_EQ(on_ui([&] { return window->working_scheme(); }), nullptr);

  // After the Scan, further changes go into the saved scheme without a prompt.
  on_ui([&] {
    change_resolution(window, 580);
    window->press(dlg_setting::id_ok);
    EXPECT_EQ(newest<dlg_save_scheme>(), nullptr);
  });
  EXPECT_EQ(stored_resolution(store, "Scan 560"), 580);
  // Closed here and not left to TearDown, which runs after the flag, a local that the window
  // points to, has gone out of scope.
  close_window();
  store->release();
}

TEST_P(Pages, SchemesSavedAsNewAndManagedFromTheWindow) {
  gb::scanner_cfg* store = office_store();
  unsigned char temporary = 0;
  std::vector<bool> applied;
  on_ui([&] {
    window->set_config(store, std::string(getenv("TMPDIR")) + "/managed.cfg", &temporary,
                       [&](gb::sane_config_schm* scheme) {
                         // Plays the device's part: a null scheme means the defaults, so the
                         // resolution returns to 200 for the reload to find.
                         applied.push_back(scheme != nullptr);
                         if (!scheme) device.resolution = 200;
                       });
    dlg_page* page = window->pages()[0].get();
    static_cast<Fl_Spinner*>(page->rows()[1].main)->value(400);
    page->value_changed(page->rows()[1].main);
  });

  // The menu's first command: the current settings under a new name, the
  // scheme they were changed in kept as it was.
  ui_thread::get()->post([&] { window->save_as_new_scheme(); });
  dlg_input* input = nullptr;
  ASSERT_TRUE(wait_until([&] { return (input = newest<dlg_input>()) != nullptr && input->hwnd->shown(); }));
  on_ui([&] {
    EXPECT_EQ(input->typed(), "Office");
    // The default scheme's name counts as taken too, so that no saved scheme can carry it.
    EXPECT_EQ(input->taken_names, (std::vector<std::string>{tr("默认设置"), "Office"}));
    input->type("Copy");
    input->click(dlg_input::id_ok);
  });
  ASSERT_TRUE(wait_until([&] { return newest<dlg_input>() == nullptr; }));
  EXPECT_EQ(on_ui([&] { return store->get_current_scheme_name(); }), "Copy");
  // Saving as new moves the change: Copy gets 400 while Office, in which it was made, goes back to
  // its stored 300.
  EXPECT_EQ(stored_resolution(store, "Copy"), 400);
  EXPECT_EQ(stored_resolution(store, "Office"), 300);

  // The manager deletes the current scheme: the device returns to its
  // defaults and the pages are reloaded.
  ui_thread::get()->post([&] { window->press(dlg_setting::id_manager); });
  dlg_cfg_mgr* manager = nullptr;
  ASSERT_TRUE(wait_until([&] { return (manager = newest<dlg_cfg_mgr>()) != nullptr && manager->hwnd->shown(); }));
  on_ui([&] {
    EXPECT_EQ(manager->names(), (std::vector<std::string>{"Office", "Copy"}));
    // Index 1 is Copy, the current scheme. The manager does not list the default one, so the
    // indices start at Office.
    manager->select({1});
    manager->click(dlg_cfg_mgr::id_delete);
    manager->click(dlg_cfg_mgr::id_ok);
  });
  ASSERT_TRUE(wait_until([&] { return newest<dlg_cfg_mgr>() == nullptr; }));
  // The log says 'default' in both languages; the translated name is for the interface only.
  EXPECT_NE(logged().find("Current scheme has changed from 'Copy' to 'default' in management UI\r\n"),
            std::string::npos);
  // One call, with no scheme: saving the copy applied nothing, and only deleting the current
  // scheme sent the device back to its defaults.
  EXPECT_EQ(applied, std::vector<bool>{false});
  EXPECT_EQ(on_ui([&] { return static_cast<Fl_Spinner*>(window->pages()[0]->rows()[1].main)->value(); }), 200);
  close_window();
  store->release();
}

// The language becomes the suffix of each test's name, where GoogleTest accepts only letters,
// digits and underscores, so a code such as zh-CN could not be used unchanged.
INSTANTIATE_TEST_SUITE_P(Languages, Pages, ::testing::Values("zh", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
