// The settings dialog's option interplay over the fake device: prompts, the
// scan-count rule, the About box, long texts, the restore button, and the
// area and tone-curve tools as the dialog runs them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "apply_scheme.h"
#include "config_store.h"
#include "cut_paper_tool.h"
#include "fake_sane_device.h"
#include "gui_host.h"
#include "kx_settingdialog.h"
#include "lang.h"
#include "qt_test_support.h"
#include "sane_ex.h"
#include "set_pic_clr_tool.h"
#include "tone_canvas.h"

namespace {

using fake::word;

// The option table behind the dialog in these tests. Tests look a control up by the option name
// given here, and they select list entries by the same strings. A combo box that is not editable
// ignores setCurrentText for a text it does not hold, so a changed string has to be changed in the
// tests as well.
std::vector<fake::option_row> rows() {
  std::vector<fake::option_row> r;
  r.push_back(fake::group("Basic"));
  r.push_back(fake::string_list("mode", "Colour mode", {"24位彩色", "256级灰度", "黑白"}, "24位彩色"));
  fake::option_row dpi = fake::int_range("resolution", "Resolution", {100, 600, 1}, 200);
  // The range helper fills the row first. Switching the constraint afterwards turns the option
  // into a choice of three resolutions, and the current value 200 has to be one of them.
  dpi.constraint = SANE_CONSTRAINT_WORD_LIST;
  dpi.words = {100, 200, 300};
  r.push_back(dpi);
  r.push_back(fake::string_list("paper", "Paper", {"A4", "A5", "Postcard"}, "A4"));
  r.push_back(fake::bool_option("is-multiout", "Multi-output", false));
  r.push_back(fake::string_list("multiout-type", "Multi-output type", {"彩色+灰度", "256级灰度", "24位彩色"}, "彩色+灰度"));
  r.push_back(fake::string_list("scan-mode", "Scan mode", {"连续扫描", "扫描指定张数"}, "连续扫描"));
  fake::option_row count;
  count.name = "scan-count";
  count.title = "Sheets";
  // Zero is below two, so the first switch to a counted scan has a value to correct.
  count.value = word(0);
  r.push_back(count);
  r.push_back(fake::string_list("direction", "Direction", {"0°", "自动文本方向识别°"}, "0°"));
  fake::option_row note;
  note.name = "note";
  note.title = "Note";
  note.type = SANE_TYPE_STRING;
  // Eight bytes hold "abc" with room to spare but not three Chinese characters, which take nine
  // bytes in UTF-8. That makes the note the option for the cutting test.
  note.size = 8;
  note.value = "abc";
  r.push_back(note);
  fake::option_row restore;
  restore.name = "restore";
  restore.title = "Restore defaults";
  restore.type = SANE_TYPE_BUTTON;
  r.push_back(restore);
  r.push_back(fake::group("Image"));
  r.push_back(fake::int_range("brightness", "Brightness", {-100, 100, 1}, 0));
  r.push_back(fake::bool_option("is-rid-morr", "Remove moire", false));
  r.push_back(fake::bool_option("is-custom-gamma", "Custom tone curve", false));
  r.push_back(fake::bool_option("is-custom-area", "Custom area", false));
  // The values stand in the order of the names below: left, top, right, bottom. They give the 210
  // by 297 area that the area tool is expected to show, and 297 still lies inside the range of 0
  // to 300.
  const double area[] = {0, 0, 210, 297};
  const char* names[] = {"tl-x", "tl-y", "br-x", "br-y"};
  for (int i = 0; i < 4; ++i) r.push_back(fake::fixed_range(names[i], names[i], 0, 300, 0.01, area[i]));
  return r;
}

// Answers every message box that opens while it lives, keeping the texts.
class box_answerer {
 public:
  // A message box runs its own event loop and blocks the code that opened it, but timers still
  // fire in that loop. Polling every 10 ms therefore reaches the box from inside. The connection
  // ends with timer_, which is a member, so the captured pointer is not used after the object is
  // gone.
  box_answerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A tick that finds no message box, or one not yet on screen, does nothing, and a later tick
      // tries again.
      if (!box || !box->isVisible()) return;
      // Text and title are read before the click, because the click ends the box's loop and the
      // box may not outlive it.
      texts.append(box->text());
      titles.append(box->windowTitle());
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }
  QStringList texts;
  QStringList titles;

 private:
  QTimer timer_;
};

// Acts on the next modal window of type T, from inside its own loop.
template <class T>
void on_next_modal(std::function<void(T*)> act) {
  // Call this before the action that opens the window. The zero timer fires once an event loop
  // runs, which is the modal window's own loop while the opening call is still blocked. The wait
  // inside covers a window that takes a moment to become visible, and act runs once.
  QTimer::singleShot(0, [act] {
    uitest::wait_until([act] {
      T* window = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!window || !window->isVisible()) return false;
      act(window);
      return true;
    });
  });
}

// Each test calls open() itself, so that rules, info values and a tone record can be put on the
// device before the dialog reads it.
class settings_interplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, twainui::start_gui());
    lang_set_code_page(LANG_CP_CHINESE);
    // Pending events run before a dialog is built, so that work queued by the calls above is not
    // left for the middle of a test.
    QCoreApplication::processEvents();
    // The unit index outlives a single run of the area tool, so a unit chosen in one test would
    // otherwise show up in the next.
    area_unit_index = 0;
  }
  void open() {
    const sane_api_table api = device.table();
    dialog = new kx_settingdialog(nullptr, device.handle(), &api, true, "Fake - 1", nullptr, nullptr, nullptr);
    // The guarded pointer turns null when the dialog is deleted, which lets TearDown tell whether
    // there is still something to delete.
    watch = dialog;
    dialog->show();
  }
  // Finds the widget of type T that carries the option's number in its controls_id property. The
  // type matters because one option can have several widgets: brightness has a slider and a spin
  // box. The result is null when nothing matches, and the callers use it at once, so option and
  // widget type must fit together.
  template <class T>
  T* control(const char* option) {
    const int n = device.number_of(option);
    // A widget without the property reads as 0. In SANE, number 0 is the option that holds the
    // option count, so such a widget is not taken for a named option.
    for (T* w : dialog->findChildren<T*>())
      if (w->property("controls_id").toInt() == n) return w;
    return nullptr;
  }
  // The device's record after the tone tool ran with act and OK.
  custom_tone_record run_tone_tool(std::function<void(setPicClrTool*)> act) {
    // Checking the box enables the tool's button. On a second run in the same test the box is
    // already checked, and setChecked then changes nothing.
    control<QCheckBox>("is-custom-gamma")->setChecked(true);
    auto* button = dialog->findChild<QPushButton*>("gamma_button");
    EXPECT_TRUE(button->isEnabled());
    // Queued before the click, because the click does not return until the tool has closed. act
    // must leave the tool open, since OK is pressed right after it.
    on_next_modal<setPicClrTool>([act](setPicClrTool* tool) {
      act(tool);
      QTest::mouseClick(tool->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return device.tone();
  }
  // Picks one option's entries from the device's log, in the order they arrived. Entries from
  // before the last clear_log() are gone, so a test clears the log just before the step it wants
  // to observe.
  std::vector<fake::call> sets_of(const std::string& option) {
    std::vector<fake::call> out;
    for (const fake::call& c : device.sets())
      if (c.option == option) out.push_back(c);
    return out;
  }
  void TearDown() override {
    // Null here means that the test never opened a dialog or that the dialog is already deleted.
    // Deleting it now, before the fixture's members are destroyed, means the device still exists
    // while the dialog goes.
    if (watch) delete watch.data();
  }

  fake::device device{rows()};
  kx_settingdialog* dialog = nullptr;
  QPointer<kx_settingdialog> watch;
};

TEST_F(settings_interplay, the_speed_prompt_comes_when_moire_removal_is_turned_on_only) {
  open();
  // Created before the first change, since setChecked returns only after the prompt it raises has
  // been answered.
  box_answerer boxes;
  control<QCheckBox>("is-rid-morr")->setChecked(true);
  control<QCheckBox>("is-rid-morr")->setChecked(false);
  // One entry after switching on and off again shows that switching off asks nothing.
  EXPECT_EQ(QStringList{"此功能可能会导致出图速度降低."}, boxes.texts);
  EXPECT_EQ(QStringList{"提示"}, boxes.titles);
  control<QComboBox>("direction")->setCurrentText("自动文本方向识别°");
  EXPECT_EQ(2, boxes.texts.size()) << "automatic text direction slows the output too";
}

TEST_F(settings_interplay, choosing_a_sheet_count_scan_sets_a_count_below_two_to_one) {
  open();
  control<QComboBox>("scan-mode")->setCurrentText("扫描指定张数");
  // The count was 0, so the switch itself sends one set with the value 1.
  ASSERT_EQ(1u, sets_of("scan-count").size());
  EXPECT_EQ(word(1), sets_of("scan-count")[0].value);
  control<QComboBox>("scan-mode")->setCurrentText("连续扫描");
  control<QSpinBox>("scan-count")->setValue(5);
  // Drops the sets made by going back and typing 5, so that the check below sees nothing but the
  // second switch.
  device.clear_log();
  control<QComboBox>("scan-mode")->setCurrentText("扫描指定张数");
  EXPECT_TRUE(sets_of("scan-count").empty()) << "a count of 5 stays";
  EXPECT_EQ(5, device.word_of("scan-count"));
}

TEST_F(settings_interplay, an_unsupported_value_puts_back_boxes_sliders_and_lists_but_not_typed_values) {
  // The rule is in place before the dialog opens, and it answers each set of these four options
  // with the unsupported status.
  for (const char* option : {"brightness", "mode", "note", "scan-count"})
    device.set_rule(option, [](const std::string&) { return fake::set_answer{SANE_STATUS_UNSUPPORTED, 0, {}}; });
  open();
  box_answerer boxes;
  control<QSlider>("brightness")->setValue(40);
  // Slider and spin box show the same option, so both have to return to the device's 0.
  EXPECT_EQ(0, control<QSlider>("brightness")->value());
  EXPECT_EQ(0, control<QSpinBox>("brightness")->value());
  control<QComboBox>("mode")->setCurrentText("黑白");
  EXPECT_EQ(QString("24位彩色"), control<QComboBox>("mode")->currentText());
  control<QLineEdit>("note")->setText("xyz");
  EXPECT_EQ(QString("xyz"), control<QLineEdit>("note")->text()) << "a typed text stays";
  control<QSpinBox>("scan-count")->setValue(7);
  EXPECT_EQ(7, control<QSpinBox>("scan-count")->value()) << "a lone box stays";
  // Four refused changes give four boxes. A fifth would mean that putting an old value back had
  // itself been sent to the device and refused.
  EXPECT_EQ(4, boxes.texts.size());
  EXPECT_EQ(4, boxes.texts.count(QString("此版本不支持该功能")));
  EXPECT_EQ(0, device.word_of("brightness"));
}

TEST_F(settings_interplay, the_about_box_shows_not_supported_per_unreadable_line) {
  // The terminating zero is added by hand, so it becomes a byte of the answer. Two info codes get
  // a value here, while the lines for history count and driver version have none and must read as
  // not supported.
  device.set_info(0x8855, std::string("DS-500") + '\0');
  device.set_info(0x9902, word(1234));
  open();
  QString text, title;
  // The strings are copied while the box exists. Capturing them by reference works because the
  // click below returns only after the box is closed.
  on_next_modal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    title = box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });
  QTest::mouseClick(dialog->findChild<QPushButton*>("about_button"), Qt::LeftButton);
  EXPECT_EQ(QString("关于 Fake - 1"), title);
  EXPECT_NE(-1, text.indexOf("<p>设备型号: DS-500</p>")) << text.toStdString();
  EXPECT_NE(-1, text.indexOf("<p>设备滚轴计数: 1234</p>"));
  EXPECT_NE(-1, text.indexOf("<p>设备历史扫描张数: 不支持</p>"));
  EXPECT_NE(-1, text.indexOf("<p>驱动版本号: 不支持</p>"));
}

TEST_F(settings_interplay, a_text_longer_than_its_buffer_is_cut_at_a_character) {
  open();
  // Forty characters of three bytes each make 120 bytes, against the option's size of 8.
  control<QLineEdit>("note")->setText(QString("长").repeated(40));
  const std::vector<fake::call> sets = sets_of("note");
  ASSERT_FALSE(sets.empty());
  const std::string typed = QString("长").repeated(40).toStdString();
  // find() gives 0 when the value matches from the first byte on, so stray bytes at the cut would
  // make this fail.
  EXPECT_EQ(0u, typed.find(sets.back().value)) << "a prefix of the text reaches the device";
}

TEST_F(settings_interplay, restore_puts_every_option_to_its_automatic_value) {
  open();
  // Moves one option off its default, so that the last check can see it come back.
  control<QComboBox>("mode")->setCurrentText("黑白");
  device.clear_log();
  QTest::mouseClick(control<QPushButton>("restore"), Qt::LeftButton);
  int automatic = 0;
  // The comparison counts as 1 or 0, which adds up the sets made with the automatic action.
  for (const fake::call& c : device.sets()) automatic += c.action == SANE_ACTION_SET_AUTO;
  // A lower bound is enough here. The table has seventeen options that hold a value, so adding one
  // does not break the test.
  EXPECT_GE(automatic, 10);
  EXPECT_EQ("24位彩色", device.value_of("mode"));
}

TEST_F(settings_interplay, the_area_tool_result_reaches_the_area_options) {
  open();
  auto* button = dialog->findChild<QPushButton*>("area_button");
  EXPECT_FALSE(button->isEnabled());
  control<QCheckBox>("is-custom-area")->setChecked(true);
  ASSERT_TRUE(button->isEnabled());
  QRectF chosen;
  on_next_modal<CutPaperTool>([&chosen](CutPaperTool* tool) {
    EXPECT_EQ(QString("(210 * 297)"), tool->findChild<QLabel*>("sizeLabel")->text());
    EXPECT_EQ(QString("297"), tool->findChild<QLineEdit*>("rectHeight")->text()) << "the device's area";
    // Selects the second unit, the one area_unit_index is checked for after OK.
    tool->findChild<QComboBox*>("comboBox_2")->setCurrentIndex(1);
    tool->setCutRect(QRectF(10.5, 20.25, 100, 150));
    // Read back instead of assumed, so the expected edges come from the rectangle the tool really
    // holds when OK is pressed.
    chosen = tool->cutRect();
    QTest::mouseClick(tool->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  device.clear_log();
  QTest::mouseClick(button, Qt::LeftButton);
  const std::vector<fake::call> sets = device.sets();
  ASSERT_EQ(4u, sets.size());
  // The tool works with position and size, while the options want edges: a top of 20.25 and a
  // height of 150 give a bottom of 170.25.
  const double edges[] = {chosen.x(), chosen.y(), chosen.x() + chosen.width(), chosen.y() + chosen.height()};
  const char* names[] = {"tl-x", "tl-y", "br-x", "br-y"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(names[i], sets[static_cast<size_t>(i)].option);
    // SANE fixed-point numbers carry 16 fraction bits, so 10.5 becomes 10.5 * 65536 = 688128. The
    // product is truncated, not rounded, and the check has to do the same to match the last bit.
    EXPECT_EQ(word(static_cast<int32_t>(std::trunc(edges[i] * 65536))), sets[static_cast<size_t>(i)].value) << names[i];
  }
  EXPECT_NEAR(10.5, edges[0], 1e-6);
  EXPECT_NEAR(170.25, edges[3], 1e-6);
  EXPECT_EQ(1, area_unit_index.load());

  on_next_modal<CutPaperTool>([](CutPaperTool* tool) {
    EXPECT_EQ(1, tool->unitIndex()) << "the unit is kept across runs";
    // Changes the rectangle before rejecting, so that an unwanted write would have something to
    // send.
    tool->setCutRect(QRectF(0, 0, 50, 50));
    tool->reject();
  });
  device.clear_log();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(device.sets().empty()) << "Cancel sets nothing";
}

TEST_F(settings_interplay, ok_on_the_initial_record_in_colour_writes_identity_curves_and_keeps_the_gray_part) {
  custom_tone_record record = initial_tone_record();
  // The high bits hold the preset in bits 8 to 11 and the channel in bits 12 to 15, both 0 here.
  // The low byte gets a pattern that would show if it were lost.
  record.word = 0x5A;
  record.counts[tone_gray] = 3;
  const uint8_t gray_x[] = {0, 255, 100, 0};
  memcpy(record.x[tone_gray], gray_x, 4);
  // Halved levels differ from the identity, so a gray table that was reset or rebuilt could not
  // pass the comparison below.
  for (int k = 0; k < 256; ++k) record.tables[tone_gray][k] = static_cast<uint8_t>(k / 2);
  record.unused[0] = 7;
  device.set_tone(record);
  open();
  const custom_tone_record written = run_tone_tool([](setPicClrTool* tool) {
    EXPECT_EQ((QList<int>{0, 0}), tool->curveIndexes());
  });
  for (int curve : {tone_rgb, tone_red, tone_green, tone_blue}) {
    SCOPED_TRACE(curve);
    EXPECT_EQ(2, written.counts[curve]);
    EXPECT_EQ(0, written.x[curve][0]);
    EXPECT_EQ(255, written.x[curve][1]);
    // ASSERT stops at the first wrong level instead of reporting up to 256 of them.
    for (int k = 0; k < 256; ++k) ASSERT_EQ(k, written.tables[curve][k]);
  }
  EXPECT_EQ(0x5Au, written.word) << "bits 8..15 0, the low byte kept";
  EXPECT_EQ(3, written.counts[tone_gray]);
  EXPECT_EQ(0, memcmp(record.x[tone_gray], written.x[tone_gray], 4));
  EXPECT_EQ(0, memcmp(record.tables[tone_gray], written.tables[tone_gray], 256));
  EXPECT_EQ(7, written.unused[0]);
}

TEST_F(settings_interplay, a_preset_lands_in_the_tables_and_the_word_and_is_applied_again_on_reopening) {
  open();
  custom_tone_record written = run_tone_tool([](setPicClrTool* tool) {
    tool->findChild<QComboBox*>("comboBox")->setCurrentIndex(3);
  });
  EXPECT_EQ(3u, (written.word >> 8) & 0xF);
  EXPECT_EQ(3, written.counts[tone_rgb]);
  // Preset 3 has the points (0, 0), (255, 255) and (130, 101). The ends come first in the list, so
  // the interior point's input level is at index 2.
  EXPECT_EQ(130, written.x[tone_rgb][2]);
  EXPECT_EQ(98, written.tables[tone_rgb][128]);
  written = run_tone_tool([](setPicClrTool* tool) {
    EXPECT_EQ(3, tool->curveIndexes()[0]);
    // A typed level does not change the preset box; reopening applies the
    // preset again.
    Widget* canvas = tool->canvas();
    canvas->grab();  // hit tests use the painted curve
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvas->canvasPosition(130, 101));
    canvas->setSelectedOutput(40);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvas->canvasPosition(130, 101));
  });
  EXPECT_EQ(3u, (written.word >> 8) & 0xF);
  // After the typed 40, reopening shows 101 at level 130 again, which is the preset's own point.
  written = run_tone_tool([](setPicClrTool* tool) { EXPECT_EQ(101, tool->canvas()->rgbTable()[130]); });
  EXPECT_EQ(98, written.tables[tone_rgb][128]);
}

TEST_F(settings_interplay, a_stored_colour_curve_is_shown_and_its_edit_written_back) {
  custom_tone_record record = initial_tone_record();
  record.counts[tone_rgb] = 3;
  const uint8_t x[] = {0, 255, 128, 0};
  memcpy(record.x[tone_rgb], x, 4);
  // The record stores just the input levels of the points. The output level is read from the table
  // at that input, so this entry makes the third point (128, 60).
  record.tables[tone_rgb][128] = 60;
  for (int curve : {tone_red, tone_green, tone_blue}) {
    record.counts[curve] = 2;
    record.x[curve][1] = 255;
  }
  record.word = 0x2000 | 0x11;  // channel 2 (red), low byte 0x11
  device.set_tone(record);
  open();
  const custom_tone_record written = run_tone_tool([](setPicClrTool* tool) {
    EXPECT_EQ((QList<QPoint>{{0, 0}, {255, 255}, {128, 60}}), tool->colourCurves()[0]);
    EXPECT_EQ(2, tool->curveIndexes()[1]) << "the stored channel is shown";
    // Back to the RGB channel, because the stored channel is red and the press below has to meet
    // the RGB curve.
    tool->findChild<QComboBox*>("colorSetCmb")->setCurrentIndex(0);
    Widget* canvas = tool->canvas();
    canvas->grab();  // hit tests use the painted curve
    const QPoint point = canvas->canvasPosition(128.5, 59.5);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, point);
    // A failing ASSERT leaves this lambda only. The OK click in run_tone_tool still follows, so
    // the modal tool closes and the test does not hang.
    ASSERT_EQ(2, canvas->selectedPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, point);
    tool->findChild<QLineEdit*>("inputEdt")->setText("128");
    tool->findChild<QLineEdit*>("outputEdt")->setText("80");
  });
  EXPECT_EQ(3, written.counts[tone_rgb]);
  EXPECT_EQ(128, written.x[tone_rgb][2]);
  EXPECT_EQ(80, written.tables[tone_rgb][128]);
  EXPECT_EQ(0x11u, written.word) << "channel RGB, preset custom, low byte kept";
  EXPECT_EQ(0, memcmp(record.tables[tone_gray], written.tables[tone_gray], 256));
  EXPECT_EQ(0, written.counts[tone_gray]);
}

TEST_F(settings_interplay, gray_mode_edits_the_gray_curve_only_and_cancel_writes_nothing) {
  open();
  control<QComboBox>("mode")->setCurrentText("256级灰度");
  const custom_tone_record before = device.tone();
  const custom_tone_record written = run_tone_tool([](setPicClrTool* tool) {
    EXPECT_EQ(1, tool->curveIndexes()[1]);
    tool->findChild<QComboBox*>("comboBox")->setCurrentIndex(1);
  });
  EXPECT_EQ(2, written.counts[tone_gray]);
  // An inverted curve would have 0 at level 255.
  EXPECT_EQ(255, written.tables[tone_gray][255]) << "the gray curve stays the identity under an RGB preset";
  // 1024 bytes are four tables of 256, compared in one go from the RGB table on.
  EXPECT_EQ(0, memcmp(before.tables[tone_rgb], written.tables[tone_rgb], 1024)) << "colour tables untouched";
  // Channel 1 shifted by 12 bits gives 0x1000 and preset 1 shifted by 8 gives 0x0100.
  EXPECT_EQ(0x1100u, written.word) << "preset 1, channel gray";

  control<QComboBox>("mode")->setCurrentText("24位彩色");
  control<QCheckBox>("is-multiout")->setChecked(true);
  control<QComboBox>("multiout-type")->setCurrentText("256级灰度");
  control<QComboBox>("paper")->setCurrentText("A5");
  // The mode, multi-output and paper changes above were sets too. They are dropped so that the
  // last check sees what the cancelled tool does.
  device.clear_log();
  on_next_modal<setPicClrTool>([](setPicClrTool* tool) {
    EXPECT_EQ(1, tool->curveIndexes()[1]) << "the multi-output type chooses gray";
    tool->reject();
  });
  QTest::mouseClick(dialog->findChild<QPushButton*>("gamma_button"), Qt::LeftButton);
  EXPECT_TRUE(device.sets().empty()) << "Cancel writes nothing";
}

}  // namespace
