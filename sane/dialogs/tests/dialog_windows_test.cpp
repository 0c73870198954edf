// The windows on an X display (run under Xvfb): the progress window fed
// from other threads as the SANE library feeds it, the save prompt, the
// custom area and tone curve windows driven through FLTK's event dispatch,
// and a screenshot of each in both languages.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Light_Button.H>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialog_geometry.h"
#include "dialog_texts.h"
#include "dlg_area.h"
#include "dlg_gamma.h"
#include "dlg_indicator.h"
#include "dlg_message.h"
#include "dlg_save_scheme.h"
#include "window_test_support.h"

using namespace window_test;

namespace {

// The owner's side of a progress window: the events it reports, and the
// object deleted inside the event function as the SANE library does.
struct progress_owner {
  // The context is the progress_owner that open() passed in disguise as a scanner. Any event, a
  // cancel too, destroys the object, so a test must not call through object once an event has
  // come.
  static int on_event(int event, scanner* context) {
    auto* self = reinterpret_cast<progress_owner*>(context);
    std::lock_guard<std::mutex> hold(self->lock);
    self->events.push_back(event);
    self->object.reset();
    self->changed.notify_all();
    return 0;
  }
  // Waits until at least the expected number of events has come or the limit has passed, and
  // returns a copy of all events so far without removing them. A timeout is no failure here: the
  // caller sees it in the list. take(0) returns at once and serves to show that nothing was
  // reported yet.
  std::vector<int> take(size_t expected, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, limit, [&] { return events.size() >= expected; });
    return events;
  }
  void open() {
    object = maker()->make_progress(nullptr);
    // Set before show(), so that no event of the visible window can be missed.
    object->set_event_function(&progress_owner::on_event, reinterpret_cast<scanner*>(this));
    object->show();
    ASSERT_TRUE(wait_until([&] {
      // The object does not hand out its window, so the newest one of this type is taken as its
      // own; an earlier progress window should be gone by then.
      dialog = newest<dlg_indicator>();
      return dialog && dialog->hwnd->shown();
    }));
  }

  // Guards events, and is held while on_event() drops the object.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> events;
  std::unique_ptr<fallback_progress_window> object;
  // Borrowed: the window is deleted with its object, and the pointer must not be used after an
  // event.
  dlg_indicator* dialog = nullptr;
};

// Runs each window test in both languages; the parameter also ends the name of each picture, as in
// "area-en".
class Windows : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(maker(), nullptr) << "no display: run under xvfb-run";
    use_language(GetParam());
  }
  void TearDown() override { use_language("zh"); }
  std::string shot(const std::string& what) { return what + "-" + GetParam(); }
  bool chinese() const { return std::string(GetParam()) == "zh"; }
};

TEST_P(Windows, ProgressCountsArriveBeforeTheSendersGoOn) {
  progress_owner owner;
  owner.open();
  dlg_indicator* dialog = owner.dialog;
  std::atomic<int> stale{0};
  // Each count has a single sender, so after its n-th call the window must already show at least
  // n. A smaller number means the call returned before the UI thread had taken the count.
  auto sender = [&](bool received) {
    for (unsigned n = 1; n <= 20; ++n) {
      if (received) {
        owner.object->image_received();
        if (dialog->image_count < n) ++stale;
      } else {
        owner.object->image_transferred();
        if (dialog->paper_count < n) ++stale;
      }
    }
  };
  // Two threads send at once, one for images received and one for images transferred, so neither
  // count may lose a step to the other.
  std::thread driver(sender, true), source(sender, false);
  driver.join();
  source.join();
  EXPECT_EQ(stale.load(), 0) << "a count returned before the window had it";
  EXPECT_EQ(on_ui([&] { return dialog->image_count; }), 20u);
  EXPECT_EQ(on_ui([&] { return dialog->paper_count; }), 20u);
  on_ui([&] {
    expect_laid_out(*dialog);
    shoot(*dialog, shot("progress-running"));
  });

  // An end with an error stays, with the error line, until Close.
  ASSERT_TRUE(owner.object->scan_finished("paper jam on the feeder", true));
  ASSERT_TRUE(wait_until([&] { return dialog->finished; }));
  on_ui([&] {
    EXPECT_TRUE(dialog->error_flag);
    // After an error no timer may close the window, or the message could vanish unread.
    EXPECT_FALSE(dialog->timer_running());
    EXPECT_EQ(dialog->end_text(), "paper jam on the feeder");
    EXPECT_EQ(std::string(dialog->hwnd->label()), tr("扫描结束"));
    EXPECT_EQ(dialog->get_item_text(2), tr("关闭"));
    shoot(*dialog, shot("progress-error"));
  });
  // Neither the end of the scan nor the error is an event for the owner; only the button below
  // makes one.
  EXPECT_TRUE(owner.take(0).empty());
  // The event function deletes the object and with it the window while the press is still being
  // handled; dialog is not to be used after this line.
  on_ui([&] { dialog->press_button(); });
  EXPECT_EQ(owner.take(1), std::vector<int>{SCANNER_EVENT_UI_CLOSE_INDICATOR});
  EXPECT_TRUE(wait_until([&] { return newest<dlg_indicator>() == nullptr; })) << "deleted with its object";
}

TEST_P(Windows, ProgressClosesItselfAfterAGoodScanAndCancelsBeforeTheEnd) {
  {
    // The inner scope ends this owner before the second window opens. The same button that closes
    // after the end cancels here, as the scan is not finished.
    progress_owner owner;
    owner.open();
    owner.object->image_received();
    on_ui([&] { owner.dialog->press_button(); });
    EXPECT_EQ(owner.take(1), std::vector<int>{SCANNER_EVENT_UI_CANCEL_SCAN});
  }
  progress_owner owner;
  owner.open();
  owner.object->image_received();
  owner.object->image_received();
  // Taken before scan_finished(), so the measured span cannot come out shorter than the time the
  // window really stayed.
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(owner.object->scan_finished("", false));
  ASSERT_TRUE(wait_until([&] { return owner.dialog->finished; }));
  on_ui([&] {
    EXPECT_FALSE(owner.dialog->error_flag);
    EXPECT_EQ(owner.dialog->end_text(), tr("总计扫描图片") + ": 2");
    shoot(*owner.dialog, shot("progress-done"));
  });
  EXPECT_EQ(owner.take(1, std::chrono::seconds(60)), std::vector<int>{SCANNER_EVENT_UI_CLOSE_INDICATOR});
  // The lower bound shows that the window stayed readable for a while and did not close at once.
  EXPECT_GE(std::chrono::steady_clock::now() - ended, std::chrono::milliseconds(2900));
}

TEST_P(Windows, CloseBeforeTheTimerReportsOnceAndLongEndsAreCut) {
  progress_owner owner;
  owner.open();
  ASSERT_TRUE(owner.object->scan_finished("", false));
  // The button is to be pressed while the timer is pending, the one moment when both could report
  // a close.
  ASSERT_TRUE(wait_until([&] { return owner.dialog->timer_running(); }));
  on_ui([&] { owner.dialog->press_button(); });
  EXPECT_EQ(owner.take(1), std::vector<int>{SCANNER_EVENT_UI_CLOSE_INDICATOR});
  EXPECT_TRUE(wait_until([&] { return newest<dlg_indicator>() == nullptr; }));
  // Asks for a second event that must not come, so the wait runs its full 3.5 seconds and the list
  // still holds one.
  EXPECT_EQ(owner.take(2, std::chrono::milliseconds(3500)).size(), 1u) << "the timer never fires after Close";

  progress_owner second;
  second.open();
  std::string wide;
  // Each character takes 3 bytes in UTF-8, 390 bytes in all. The window keeps 126 whole
  // characters, 378 bytes, so the cut never splits one.
  for (int i = 0; i < 130; ++i) wide += "错";
  ASSERT_TRUE(second.object->scan_finished(wide, true));
  ASSERT_TRUE(wait_until([&] { return second.dialog->finished; }));
  EXPECT_EQ(on_ui([&] { return second.dialog->end_text(); }), wide.substr(0, 126 * 3));
  EXPECT_EQ(second.take(1, std::chrono::milliseconds(0)).size(), 0u);
  // The owner may also drop the object with no event before it; the window is still open at this
  // point.
  second.object.reset();
}

// The prompt run as its owner runs it; refusals come as modal message boxes.
TEST_P(Windows, SavePromptPreselectsAndRefusesEmptyOrTakenNames) {
  auto* prompt = on_ui([] { return new dlg_save_scheme(nullptr); });
  const std::vector<std::string> taken = {tr("默认设置"), "A", "B"};
  on_ui([&] {
    // The preselected choice is the first one allowed in the order discard, overwrite, new, as the
    // three calls show in turn. Item 1035 is discard, 1036 overwrite, 1037 new and 1038 the name
    // field, which is active only with new. Without a suggested name the field holds the current
    // one.
    prompt->set_info("A", taken, dlg_save_scheme::allow_discard | dlg_save_scheme::allow_new, nullptr);
    EXPECT_EQ(prompt->choice, dlg_save_scheme::choice_discard);
    EXPECT_FALSE(prompt->item(1036)->active());
    EXPECT_FALSE(prompt->item(1038)->active());
    EXPECT_EQ(std::string(static_cast<Fl_Input*>(prompt->item(1038))->value()), "A");
    EXPECT_EQ(prompt->get_item_text(1036), tr("覆盖现有方案") + " - 'A'");
    prompt->set_info("A", taken, dlg_save_scheme::allow_overwrite | dlg_save_scheme::allow_new, "A-1");
    EXPECT_EQ(prompt->choice, dlg_save_scheme::choice_overwrite);
    EXPECT_FALSE(prompt->item(1035)->active());
    EXPECT_EQ(std::string(static_cast<Fl_Input*>(prompt->item(1038))->value()), "A-1");
    prompt->set_info("A", taken, dlg_save_scheme::allow_new, nullptr);
    EXPECT_EQ(prompt->choice, dlg_save_scheme::choice_new);
    EXPECT_TRUE(prompt->item(1038)->active());
    prompt->set_info("A", taken, 7, nullptr);
    prompt->show();
    shoot(*prompt, shot("save-prompt"));
    // Chooses new, so that the name field takes part in the checks on OK.
    prompt->click(1037);
  });
  const struct {
    const char* typed;
    std::string refusal;  // empty: accepted
  } cases[] = {{"", tr("请输入新配置方案名称。")},
               {"B", tr("“") + "B" + tr("”") + tr("已经存在，请重新输入。")},
               {"b", ""}};
  for (const auto& c : cases) {
    on_ui([&] { static_cast<Fl_Input*>(prompt->item(1038))->value(c.typed); });
    // Item 1 is OK. A refusal holds click() inside its modal box, so the click is posted and the
    // box answered from here.
    ui_thread::get()->post([&] { prompt->click(1); });
    if (c.refusal.empty()) {
      ASSERT_TRUE(wait_until([&] { return prompt->result == 1; })) << c.typed;
      continue;
    }
    dlg_message* box = nullptr;
    ASSERT_TRUE(wait_until([&] { return (box = newest<dlg_message>()) != nullptr && box->hwnd->shown(); }));
    on_ui([&] {
      EXPECT_EQ(box->text(), c.refusal);
      EXPECT_EQ(std::string(box->hwnd->label()), tr("错误"));
      if (*c.typed) shoot(*box, shot("save-prompt-refusal"));
      box->press_ok();
    });
    ASSERT_TRUE(wait_until([&] { return newest<dlg_message>() == nullptr; }));
    // A result of 0 means the prompt is still open for another name.
    EXPECT_EQ(on_ui([&] { return prompt->result; }), 0) << c.typed;
  }
  on_ui([&] {
    EXPECT_EQ(prompt->scheme_name, "b");
    EXPECT_EQ(prompt->choice, dlg_save_scheme::choice_new);
    delete prompt;
  });
  EXPECT_NE(logged().find("Save changes to scheme 'b'.\r\n"), std::string::npos);
}

TEST_P(Windows, AreaWindowFollowsTypingAndDragging) {
  auto* area = on_ui([] { return new dlg_area(nullptr); });
  on_ui([&] {
    // A4 in millimetres at 200 dpi.
    area->set_paper("A4", 210, 297, 200);
    area->show();
    EXPECT_EQ(area->edit_text(1001), "A4（210.00" + tr("×") + "297.00）");
    area->choose_unit(2);
    // Unit 2 is pixels: 210 / 25.4 * 200 = 1653.5, shown as 1654, and 297 / 25.4 * 200 = 2338.6,
    // shown as 2339.
    EXPECT_EQ(area->edit_text(1014), "1654");
    EXPECT_EQ(area->edit_text(1015), "2339");
    area->choose_unit(0);
    EXPECT_EQ(area->edit_text(1014), "210.00");
    // Item 1012 is the left edge and 1014 the width. A left of 200 would leave 10 mm of the 210,
    // so the width stops at 50; the edit itself is corrected to 210 - 50 = 160 only when typing is
    // done.
    area->type_text(1012, "200");
    EXPECT_EQ(area->edit_text(1012), "200") << "kept as typed";
    EXPECT_EQ(area->edit_text(1014), "50.00");
    area->typing_done();
    EXPECT_EQ(area->edit_text(1012), "160.00");
    area->restore();
    // Keys typed into the left edit through FLTK: "35" stays "35" while the
    // area follows; leaving the edit formats it.
    auto* left = area->item(1012);
    Fl::focus(left);
    static_cast<Fl_Input*>(left)->value("");
    for (const char* key : {"3", "5"}) {
      // FLTK's input reads the key from these globals, so they are filled before handle() is
      // called, as FLTK does for a real key press.
      Fl::e_keysym = key[0];
      Fl::e_text = const_cast<char*>(key);
      Fl::e_length = 1;
      Fl::e_state = 0;
      left->handle(FL_KEYBOARD);
    }
    EXPECT_EQ(area->edit_text(1012), "35");
    // The width follows each key: 210 - 35 = 175.
    EXPECT_EQ(area->edit_text(1014), "175.00");
    left->handle(FL_UNFOCUS);
    EXPECT_EQ(area->edit_text(1012), "35.00");
    area->restore();
    // The bottom-right handle dragged far up and left through FLTK's dispatch.
    const int_rect p = area->model.paper_rect;
    // The move comes first because hovering picks the handle: two pixels inside the corner sets
    // drag mode 8, bottom and right together.
    mouse(*area, FL_MOVE, p.right - 2, p.bottom - 2);
    EXPECT_EQ(area->drag_mode, 8);
    mouse(*area, FL_PUSH, p.right - 2, p.bottom - 2, FL_BUTTON1);
    mouse(*area, FL_DRAG, p.left + 60, p.top + 80, FL_BUTTON1);
    mouse(*area, FL_RELEASE, p.left + 60, p.top + 80);
    // The edge lands exactly on the pointer; the two pixels between grip and corner are not
    // carried along.
    EXPECT_EQ(area->model.area_rect.right, p.left + 60);
    EXPECT_EQ(area->model.area_rect.bottom, p.top + 80);
    EXPECT_EQ(area->drag_mode, 0);
    expect_laid_out(*area);
    shoot(*area, shot("area"));
    delete area;
  });
}

TEST_P(Windows, ToneWindowShowsTheRecordAndWritesBackOnlyEdits) {
  std::vector<uint8_t> record(tone_record::size);
  // The record is a 32-byte head and five tables of 256 bytes. Table 4, the blue one, is inverted
  // so that it cannot be mistaken for an untouched straight one.
  for (int t = 0; t < 5; ++t)
    for (int k = 0; k < 256; ++k) record[32 + 256 * t + k] = static_cast<uint8_t>(t == 4 ? 255 - k : k);
  // The RGB curve darker, stored as its points; the blue table a plain table.
  tone_curve darker;
  // reset(0) leaves the two end points, so the curve has three with the one added.
  darker.reset(0);
  darker.points.push_back({130, 101});
  darker.fit();
  tone_record::store(record.data(), tone_record::rgb, darker);
  // A mark in the first byte: store_record() must clear it and leave the rest of an unedited
  // record byte for byte.
  record[0] = 0x5A;
  auto* gamma = on_ui([] { return new dlg_gamma(nullptr); });
  on_ui([&] {
    gamma->load_record(record.data());
    gamma->show();
    EXPECT_EQ(gamma->rgb_curve.points.size(), 3u);
    EXPECT_EQ(gamma->rgb_curve.value(130), 101);
    std::vector<uint8_t> plain = record;
    gamma->store_record(plain.data());
    EXPECT_EQ(plain[0], 0);
    EXPECT_TRUE(std::equal(plain.begin() + 1, plain.end(), record.begin() + 1)) << "a plain OK keeps the curves";

    // A click on the curve adds a point; a drag moves it.
    const int left = 1 + dlu_x(7), top = 1 + dlu_y(41);
    mouse(*gamma, FL_PUSH, left + 60, top + 255 - gamma->rgb_curve.value(60), FL_BUTTON1);
    EXPECT_EQ(gamma->rgb_curve.points.size(), 4u);
    mouse(*gamma, FL_DRAG, left + 60, top + 255 - 90, FL_BUTTON1);
    mouse(*gamma, FL_RELEASE, left + 60, top + 255 - 90);
    EXPECT_EQ(gamma->rgb_curve.value(60), 90);
    gamma->store_record(plain.data());
    // 0x120 is 32 + 256, the start of table 1, which holds the RGB curve.
    EXPECT_EQ(plain[0x120 + 60], 90);
    // 0x420 is 32 + 4 * 256, the start of the blue table, where entry 10 is 255 - 10 = 245.
    EXPECT_EQ(plain[0x420 + 10], 245) << "the blue table stays";
    // A channel with only its end points takes the shown curve.
    gamma->choose_channel(2);
    EXPECT_EQ(gamma->green_curve.value(60), 90);
    gamma->choose_channel(0);
    EXPECT_EQ(gamma->current_curve, &gamma->rgb_curve);

    gamma->choose_preset(2);
    EXPECT_EQ(gamma->current_curve, &gamma->red_curve);
    gamma->type_input("10");
    EXPECT_EQ(gamma->input_text(), "33");
    EXPECT_EQ(gamma->output_text(), "255");
    expect_laid_out(*gamma);
    shoot(*gamma, shot("tone"));
    gamma->choose_preset(1);
    // Preset 1 inverts the RGB curve: 255 - 40 = 215, and the point dragged to 90 earlier is gone.
    EXPECT_EQ(gamma->rgb_curve.value(40), 215);
    delete gamma;
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, Windows, ::testing::Values("zh", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
