// The scheme manager and the input dialog over a scheme store in memory (run
// under Xvfb): the default scheme never listed, what a scheme holds, renames
// the store refuses, deleting selected schemes and all of them, and values
// the input dialog refuses.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_texts.h"
#include "dlg_cfg_mgr.h"
#include "dlg_input.h"
#include "dlg_message.h"
#include "sane_config_schm.h"
#include "scanner_cfg.h"
#include "window_test_support.h"

using namespace window_test;

namespace {

// Each test runs once per language over a fresh store in memory that holds the defaults of three
// options and no scheme of its own. The dialogs work on the same store the test reads, so a change
// made in a window is checked twice: in the window's list and through stored_names(). Windows are
// touched inside on_ui; a call that ends in a modal box is posted instead, so that the test's own
// thread stays free to answer the box.
class Schemes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(maker(), nullptr) << "no display: run under xvfb-run";
    use_language(GetParam());
    store = new gb::scanner_cfg(gb::store_form::base64_members);
    // The store translates with the same tr() the expectations use, so names and texts compare
    // equal in either language.
    store->set_translator([](const std::string& text) { return tr(text.c_str()); });
    const SANE_Word dpi = 200, on = 0;
    // The tests change these options by their ids 4, 5 and 6. The last argument is the value's
    // length in bytes: 4 for a SANE_Word, strlen for the text.
    store->record_default(4, "resolution", "Resolution", 1, &dpi, 4);
    store->record_default(5, "duplex", "Duplex", 0, &on, 4);
    store->record_default(6, "mode", "Mode", 3, "24位彩色", strlen("24位彩色"));
  }
  void TearDown() override {
    store->release();
    // The language outlives the fixture, so it goes back to the one other tests start from.
    use_language("zh");
  }
  // A scheme named so holding a resolution, added to the store.
  void add(const std::string& name, SANE_Word dpi) {
    gb::sane_config_schm* scheme = store->create_scheme();
    scheme->config_changed(4, &dpi, 4, false);
    ASSERT_TRUE(store->add_scheme(scheme, name.c_str()));
    // Gives up only the reference from create_scheme(); the store goes on listing the scheme.
    scheme->release();
  }
  std::vector<std::string> stored_names() {
    std::vector<std::string> all;
    store->get_all_schemes(all);
    // The default scheme comes first in the store's list and is dropped here. The list must hold
    // at least that entry, or begin() + 1 would pass its end.
    return std::vector<std::string>(all.begin() + 1, all.end());
  }
  // Waits for the newest message box and presses its OK; answers (text, flags).
  std::pair<std::string, int> answer_box() {
    dlg_message* box = nullptr;
    EXPECT_TRUE(wait_until([&] { return (box = newest<dlg_message>()) != nullptr && box->hwnd->shown(); }));
    // An ASSERT cannot stand in a function that returns a value, so a box that never came yields
    // an empty pair and the caller's comparisons fail.
    if (!box) return {};
    return on_ui([&] {
      // Text and flags are copied before the press, after which the box may be gone.
      const auto seen = std::make_pair(box->text(), box->flags());
      box->press_ok();
      return seen;
    });
  }

  gb::scanner_cfg* store = nullptr;
};

TEST_P(Schemes, TheDefaultSchemeIsNeverListed) {
  const auto shown = on_ui([&] {
    dlg_cfg_mgr manager(store, nullptr);
    return manager.names();
  });
  EXPECT_TRUE(shown.empty());
}

TEST_P(Schemes, ContentShowsEachStoredValueByType) {
  gb::sane_config_schm* scheme = store->create_scheme();
  const SANE_Word dpi = 300, on = 1;
  scheme->config_changed(4, &dpi, 4, false);
  scheme->config_changed(5, &on, 4, false);
  scheme->config_changed(6, "黑白", strlen("黑白"), false);
  ASSERT_TRUE(store->add_scheme(scheme, "Office"));
  scheme->release();
  // With a second scheme in the list, the content below has to come from the selected row.
  add("Photos", 600);
  on_ui([&] {
    dlg_cfg_mgr manager(store, nullptr);
    EXPECT_EQ(manager.names(), (std::vector<std::string>{"Office", "Photos"}));
    manager.select({0});
    EXPECT_EQ(manager.content(), "1 - Resolution\r\n    300\r\n\r\n2 - Duplex\r\n    " + tr("是") +
                                     "\r\n\r\n3 - Mode\r\n    " + tr("黑白") + "\r\n\r\n");
    // Checks tr() itself: without a translation both sides of the comparison above would read the
    // same and still match.
    EXPECT_EQ(std::string(GetParam()) == "en" ? "Yes" : "是", tr("是")) << "a boolean in the window's language";
    manager.hwnd->show();
    shoot(manager, std::string("scheme-manager-") + GetParam());
  });
}

TEST_P(Schemes, RenamesTheStoreRefusesBringTheOldLabelBack) {
  add("A", 300);
  add("B", 400);
  dlg_cfg_mgr* manager = on_ui([&] {
    // On the heap, because the manager has to live through several separate turns on the UI
    // thread.
    auto* made = new dlg_cfg_mgr(store, nullptr);
    made->hwnd->show();
    return made;
  });
  const std::string default_name = tr("默认设置");
  // The default name is refused although the manager's list never shows it.
  for (const std::string& taken : {std::string("B"), default_name}) {
    SCOPED_TRACE(taken);
    // end_rename() stays inside the modal box until it is answered, so waiting for it here would
    // keep answer_box() from ever running.
    ui_thread::get()->post([&, taken] {
      manager->begin_rename(0);
      manager->end_rename(taken.c_str());
    });
    const auto box = answer_box();
    EXPECT_EQ(box.first, taken + " " + tr("已经存在"));
    EXPECT_EQ(box.second, message_icon_information);
    ASSERT_TRUE(wait_until([&] { return !manager->renaming() && newest<dlg_message>() == nullptr; }));
    EXPECT_EQ(on_ui([&] { return manager->names(); }), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"A", "B"}));
  }
  // The same name, a cancelled edit: nothing happens, and no box.
  on_ui([&] {
    manager->begin_rename(0);
    // The store already holds "A", but a scheme's own name does not count as taken.
    manager->end_rename("A");
    manager->begin_rename(0);
    manager->end_rename(nullptr);
    EXPECT_EQ(newest<dlg_message>(), nullptr);
  });
  // A free name: the list, the store's entry and the scheme take it.
  on_ui([&] {
    manager->begin_rename(1);
    // "b" is free although the scheme being renamed is "B": names differ by letter case.
    manager->end_rename("b");
  });
  EXPECT_EQ(on_ui([&] { return manager->names(); }), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"A", "b"}));
  gb::sane_config_schm* renamed = store->get_scheme("b");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->get_scheme_name(), "b");
  renamed->release();
  on_ui([&] {
    delete manager;
    return 0;
  });
}

TEST_P(Schemes, DeletesSelectedSchemesAndAll) {
  for (const char* name : {"s1", "s2", "s3", "s4", "s5"}) add(name, 300);
  ASSERT_TRUE(store->select_scheme("s4"));
  on_ui([&] {
    dlg_cfg_mgr manager(store, nullptr);
    // Rows 4, 0 and 2 are s5, s1 and s3, given out of order on purpose: removing one must not
    // shift the rows still to be removed, and s2 and s4 remain.
    manager.select({4, 0, 2});
    manager.click(dlg_cfg_mgr::id_delete);
    EXPECT_EQ(manager.names(), (std::vector<std::string>{"s2", "s4"}));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"s2", "s4"}));
    EXPECT_EQ(store->get_current_scheme_name(), "s4") << "the current scheme moved down with the list";

    // Selects s4 so that there is content to see; otherwise the empty content after deleting all
    // would prove nothing.
    manager.select({1});
    EXPECT_FALSE(manager.content().empty());
    manager.click(dlg_cfg_mgr::id_delete_all);
    EXPECT_TRUE(manager.names().empty());
    EXPECT_TRUE(manager.content().empty());
    // stored_names() skips the first entry, so this holds with the default scheme still in the
    // store.
    EXPECT_TRUE(stored_names().empty());
  });
}

TEST_P(Schemes, TheInputDialogRefusesEmptyAndTakenValues) {
  dlg_input* input = on_ui([&] {
    auto* made = new dlg_input(nullptr, "Office");
    made->taken_names = {"Office", "Photos"};
    return made;
  });
  // Takes the result of run_modal(); -1 is neither the 1 of OK nor the 2 of Cancel.
  int ended = -1;
  // run_modal() returns only when the dialog ends, so it is posted and the test goes on beside it.
  ui_thread::get()->post([&] { ended = input->run_modal(nullptr); });
  ASSERT_TRUE(wait_until([&] { return input->hwnd->shown(); }));
  on_ui([&] { shoot(*input, std::string("scheme-input-") + GetParam()); });

  const struct {
    const char* typed;
    std::string text, caption;
    int icon;
  } refused[] = {{"", tr("请重新输入"), tr("没有输入内容"), message_icon_error},
                 {"Photos", std::string("Photos ") + tr("已经存在"), tr("请重新输入"), message_icon_information}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.typed);
    // A refusal opens its box inside click(), which returns only after the box is answered below.
    ui_thread::get()->post([&] {
      input->type(r.typed);
      input->click(dlg_input::id_ok);
    });
    dlg_message* box = nullptr;
    ASSERT_TRUE(wait_until([&] { return (box = newest<dlg_message>()) != nullptr && box->hwnd->shown(); }));
    on_ui([&] {
      EXPECT_EQ(box->text(), r.text);
      EXPECT_EQ(std::string(box->hwnd->label()), r.caption);
      EXPECT_EQ(box->flags(), r.icon);
      box->press_ok();
    });
    ASSERT_TRUE(wait_until([&] { return newest<dlg_message>() == nullptr; }));
    EXPECT_TRUE(on_ui([&] { return input->result == 0 && Fl::focus() == input->item(dlg_input::id_value); }))
        << "the dialog stays with the focus in the field";
  }
  // Letter case counts: "photos" is not taken.
  on_ui([&] {
    input->type("photos");
    input->click(dlg_input::id_ok);
  });
  // run_modal() must have returned before the dialog is deleted.
  ASSERT_TRUE(wait_until([&] { return ended == 1; }));
  on_ui([&] {
    EXPECT_EQ(input->value, "photos");
    delete input;
    return 0;
  });
}

TEST_P(Schemes, CancelKeepsTheValue) {
  on_ui([&] {
    dlg_input input(nullptr, "Office");
    input.type("Other");
    input.click(dlg_input::id_cancel);
    EXPECT_EQ(input.result, 2);
    // Typing alone leaves value as it was; the field's text reaches it on OK.
    EXPECT_EQ(input.value, "Office");
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, Schemes, ::testing::Values("zh", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
