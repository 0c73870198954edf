// The settings dialog over the fake device: what it builds from the option
// descriptions, that building sets nothing, the changes it applies, the
// schemes it writes on OK and the revert on Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QScrollArea>
#include <QPointer>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "config_store.h"
#include "fake_sane_device.h"
#include "gui_host.h"
#include "kx_settingdialog.h"
#include "lang.h"
#include "qt_test_support.h"
#include "sane_ex.h"

namespace {

using fake::word;

// The order of the rows is part of the test: an option belongs to the group row before it, and
// "is-duplex" deliberately has none. Together the rows cover the kinds of control the dialog
// builds: check box, combo box, slider with spin box, plain spin box, text line and button.
std::vector<fake::option_row> rows() {
  std::vector<fake::option_row> r;
  r.push_back(fake::bool_option("is-duplex", "Duplex", true));  // before the first group
  r.push_back(fake::group("Basic"));
  fake::option_row mode = fake::string_list("mode", "Colour mode", {"24位彩色", "256级灰度", "黑白"}, "24位彩色");
  r.push_back(mode);
  fake::option_row dpi = fake::int_range("resolution", "Resolution", {100, 600, 1}, 200);
  // Turns the range into a list of four values, so the dialog offers a combo box here instead of a
  // slider.
  dpi.constraint = SANE_CONSTRAINT_WORD_LIST;
  dpi.words = {100, 200, 300, 600};
  r.push_back(dpi);
  r.push_back(fake::int_range("brightness", "Brightness", {-100, 100, 1}, 0));
  r.push_back(fake::fixed_range("gamma", "Gamma", 0, 1.5, 0.01, 0.456));
  fake::option_row copies;
  copies.name = "copies";
  copies.title = "Copies";
  copies.value = word(3);
  r.push_back(copies);
  fake::option_row note;
  note.name = "note";
  note.title = "Note";
  note.type = SANE_TYPE_STRING;
  // SANE counts the terminating zero in a string option's size, so 8 leaves room for seven bytes
  // of text.
  note.size = 8;
  note.value = "abc";
  r.push_back(note);
  fake::option_row restore;
  restore.name = "restore";
  restore.title = "Restore defaults";
  restore.type = SANE_TYPE_BUTTON;
  r.push_back(restore);
  r.push_back(fake::group("Paper"));
  r.push_back(fake::bool_option("is-custom-area", "Custom area", false));
  for (const char* a : {"tl-x", "tl-y", "br-x", "br-y"}) r.push_back(fake::fixed_range(a, a, 0, 300, 0.01, 0));
  fake::option_row threshold = fake::int_range("threshold", "Threshold", {0, 255, 1}, 128);
  // The device reports this option as active only while the mode is 黑白. The mode starts as 24位彩色,
  // so its row begins hidden.
  threshold.active_when_option = "mode";
  threshold.active_when_value = "黑白";
  r.push_back(threshold);
  r.push_back(fake::bool_option("is-rid-morr", "Remove moire", false));
  return r;
}

struct closed_reports {
  int count = 0;
  std::vector<ui_result> seen;
};

// Each test gets a fresh fake device, an emptied configuration directory and a store; open() then
// builds the dialog over them. The dialog's callback points back into the fixture, so no dialog
// may outlive it, and TearDown sees to that.
class settings_dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogues come with the library's first request.
    ASSERT_NE(nullptr, twainui::start_gui());
    lang_set_code_page(LANG_CP_CHINESE);
    QCoreApplication::processEvents();
    // The variable has to be set, and to a scratch location, because the directory below it is
    // deleted and made anew for each test.
    cfg = std::string(std::getenv("XDG_CONFIG_HOME")) + "/DornellScan/Cfg/";
    std::system(("rm -rf '" + cfg + "' && mkdir -p '" + cfg + "'").c_str());
    store.reset(twainui::make_store());
    // The file does not exist yet at this point. Tests that check what was saved load the same
    // path again into a second store.
    store->load_file((cfg + "Fake 1.cfg").c_str());
  }
  void open(bool with_scan = true) {
    const sane_api_table api = device.table();
    dialog = new kx_settingdialog(nullptr, device.handle(), &api, with_scan, "Fake - 1", store.get(),
                                  [this](ui_result r) { reports.seen.push_back(r); }, nullptr);
    // The dialog can delete itself after closing, which leaves the plain pointer dangling. This
    // one turns null by itself, so it is the one to ask whether the dialog still exists.
    watch = dialog;
    dialog->show();
  }
  // Finds controls by the option number stored in their controls_id property, with T choosing the
  // widget type. An option shown as a slider and a spin box therefore yields one of each,
  // depending on T, and QWidget yields every widget that carries the number. An empty result is
  // possible, so callers that use front() rely on the control being there.
  template <class T>
  std::vector<T*> controls_of(const char* option) {
    std::vector<T*> out;
    const int n = device.number_of(option);
    for (T* w : dialog->findChildren<T*>())
      if (w->property("controls_id").toInt() == n) out.push_back(w);
    return out;
  }
  // The row of an option is visible: its label and field.
  bool row_visible(const char* option) {
    // Hidden on the way up to its page, whichever tab shows.
    for (QWidget* w = controls_of<QWidget>(option).front(); w && !qobject_cast<QScrollArea*>(w); w = w->parentWidget())
      if (w->isHidden()) return false;
    // isHidden tells only of widgets hidden themselves, so a row on a tab that is not in front
    // still counts as visible.
    return true;
  }
  bool closed() {
    // Plain event processing from outside an event loop does not carry out deleteLater, so the
    // pending deletions are sent explicitly. Without this, polling might never see the dialog go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watch.isNull();
  }
  void TearDown() override {
    // Only a dialog that still exists is deleted; one that closed itself has already cleared the
    // pointer.
    if (watch) delete watch.data();
  }

  fake::device device{rows()};
  std::string cfg;
  gb::ref_ptr<gb::scanner_cfg> store;
  kx_settingdialog* dialog = nullptr;
  QPointer<kx_settingdialog> watch;
  closed_reports reports;
};

TEST_F(settings_dialog, builds_one_control_per_option_on_the_group_pages_without_setting_anything) {
  open();
  // Filling the controls with their first values changes them, and none of those changes may be
  // passed on to the device as if the user had made them.
  EXPECT_TRUE(device.sets().empty()) << "building issues no set";
  auto* tabs = dialog->findChild<QTabWidget*>();
  ASSERT_EQ(2, tabs->count());
  EXPECT_EQ(QString("Basic"), tabs->tabText(0)) << "options before the first group land on its page";
  EXPECT_EQ(QString("Paper"), tabs->tabText(1));

  EXPECT_EQ(1u, controls_of<QCheckBox>("is-duplex").size());
  auto modes = controls_of<QComboBox>("mode");
  ASSERT_EQ(1u, modes.size());
  // The property tells the kinds of list apart: 0 is expected for a list of strings and 1 below
  // for a list of integers.
  EXPECT_EQ(0, modes[0]->property("combox_value_type").toInt());
  EXPECT_EQ(3, modes[0]->count());
  EXPECT_EQ(QString("24位彩色"), modes[0]->currentText());
  auto dpis = controls_of<QComboBox>("resolution");
  ASSERT_EQ(1u, dpis.size());
  EXPECT_EQ(1, dpis[0]->property("combox_value_type").toInt());
  EXPECT_EQ(QString("200"), dpis[0]->currentText());
  auto brightness = controls_of<QSlider>("brightness");
  ASSERT_EQ(1u, brightness.size());
  EXPECT_EQ(-100, brightness[0]->minimum());
  EXPECT_EQ(100, brightness[0]->maximum());
  EXPECT_EQ(1u, controls_of<QSpinBox>("brightness").size());
  auto gamma_slider = controls_of<QSlider>("gamma");
  auto gamma_box = controls_of<QDoubleSpinBox>("gamma");
  ASSERT_EQ(1u, gamma_slider.size());
  ASSERT_EQ(1u, gamma_box.size());
  EXPECT_EQ(0, gamma_slider[0]->minimum());
  // A slider knows only integers, so it counts in steps of the option's quantum: 1.5 / 0.01 gives
  // 150.
  EXPECT_EQ(150, gamma_slider[0]->maximum());
  EXPECT_DOUBLE_EQ(1.5, gamma_box[0]->maximum());
  // The start value 0.456 lies between two steps. The slider cuts 45.6 down to 45, while the box
  // rounds to two decimals and shows 0.46, so the two controls may differ until the user changes
  // one.
  EXPECT_EQ(45, gamma_slider[0]->value());
  EXPECT_DOUBLE_EQ(0.46, gamma_box[0]->value());
  auto copies = controls_of<QSpinBox>("copies");
  ASSERT_EQ(1u, copies.size());
  // The device gives no constraint for this option, so the limits 1 and 1000 come from the dialog.
  EXPECT_EQ(1, copies[0]->minimum());
  EXPECT_EQ(1000, copies[0]->maximum());
  EXPECT_EQ(3, copies[0]->value());
  EXPECT_EQ(QString("abc"), controls_of<QLineEdit>("note").front()->text());
  auto restore = controls_of<QPushButton>("restore");
  ASSERT_EQ(1u, restore.size());
  // isVisibleTo asks whether the button would show if the dialog did, so the answer does not hang
  // on the dialog's own state.
  EXPECT_TRUE(restore[0]->isVisibleTo(dialog));

  EXPECT_FALSE(row_visible("threshold")) << "inactive";
  // The device does not call these four inactive; they are hidden because "is-custom-area" is off.
  for (const char* a : {"tl-x", "tl-y", "br-x", "br-y"}) EXPECT_FALSE(row_visible(a)) << a;
  EXPECT_TRUE(row_visible("is-custom-area"));
  EXPECT_TRUE(dialog->findChild<QPushButton*>("scan")->isVisibleTo(dialog));
  uitest::screenshot(dialog, "settings_fake_zh");
}

TEST_F(settings_dialog, without_scan_there_is_no_scan_button) {
  open(false);
  EXPECT_FALSE(dialog->findChild<QPushButton*>("scan")->isVisibleTo(dialog));
}

TEST_F(settings_dialog, closing_reports_closed_once_and_a_detached_dialog_nothing) {
  open();
  // Closing leads to deletion later, not at once, so the report is judged only after the dialog is
  // really gone. That way a second report sent during destruction would be caught too.
  dialog->close();
  EXPECT_TRUE(uitest::wait_until([this] { return closed(); }));
  EXPECT_EQ(std::vector<ui_result>{UI_RESULT_CLOSE_SETTING}, reports.seen);
  reports.seen.clear();
  open();
  // Once detached, the dialog may be destroyed without calling back, which a caller needs when its
  // callback is no longer valid.
  dialog->detach();
  delete dialog;
  EXPECT_TRUE(reports.seen.empty());
}

TEST_F(settings_dialog, a_fixed_point_value_typed_is_set_as_its_scaled_integer) {
  open();
  auto* box = controls_of<QDoubleSpinBox>("gamma").front();
  // The box already shows 0.46 from the start value, and setting the same number again would
  // signal no change. Moving to 0.3 first makes the next line a real change.
  box->setValue(0.3);
  box->setValue(0.46);
  EXPECT_EQ(46, controls_of<QSlider>("gamma").front()->value());
  ASSERT_FALSE(device.sets().empty());
  EXPECT_EQ("gamma", device.sets().back().option);
  // SANE fixed point has 16 fractional bits: 0.46 * 65536 is 30146.56, cut to 30146.
  EXPECT_EQ(word(30146), device.sets().back().value);
}

TEST_F(settings_dialog, a_reload_that_turns_an_option_active_shows_its_row) {
  open();
  // Selecting the entry sets the option on the device, which makes the threshold active; the
  // dialog has to read the descriptions again to notice it. The way back is checked as well, so
  // the row is hidden again.
  controls_of<QComboBox>("mode").front()->setCurrentText("黑白");
  EXPECT_EQ("黑白", device.value_of("mode"));
  EXPECT_TRUE(row_visible("threshold"));
  controls_of<QComboBox>("mode").front()->setCurrentText("256级灰度");
  EXPECT_FALSE(row_visible("threshold"));
}

TEST_F(settings_dialog, an_inexact_answer_shows_the_value_the_device_took) {
  // The device accepts any request but answers that it took 50. The test asks for 51, so both the
  // spin box and the slider have to move to the answer, not stay at what was typed.
  device.set_rule("brightness", [](const std::string&) { return fake::set_answer{SANE_STATUS_GOOD, SANE_INFO_INEXACT, word(50)}; });
  open();
  controls_of<QSpinBox>("brightness").front()->setValue(51);
  EXPECT_EQ(50, controls_of<QSpinBox>("brightness").front()->value());
  EXPECT_EQ(50, controls_of<QSlider>("brightness").front()->value());
}

// Prompts are modal: answered from a timer of their own loop.
void answer_next_box(QString* text) {
  // Call this before the action that opens the box, since that action blocks until the box is
  // closed. The timer then fires inside the box's own event loop. The text pointer has to stay
  // valid until that has happened.
  QTimer::singleShot(0, [text] {
    uitest::wait_until([text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return false;
      *text = box->text();
      box->button(QMessageBox::Ok)->click();
      return true;
    });
  });
}

TEST_F(settings_dialog, an_unsupported_value_puts_the_control_back_with_a_prompt) {
  device.set_rule("is-duplex", [](const std::string&) { return fake::set_answer{SANE_STATUS_UNSUPPORTED, 0, {}}; });
  open();
  QString shown;
  answer_next_box(&shown);
  // Returns only after the prompt has been answered, so the text and the restored tick can be
  // checked directly.
  controls_of<QCheckBox>("is-duplex").front()->setChecked(false);
  EXPECT_EQ(QString("此版本不支持该功能"), shown);
  EXPECT_TRUE(controls_of<QCheckBox>("is-duplex").front()->isChecked());
}

TEST_F(settings_dialog, ok_on_the_default_entry_stores_the_values_in_the_default_scheme) {
  open();
  controls_of<QComboBox>("mode").front()->setCurrentText("256级灰度");
  QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
  EXPECT_TRUE(uitest::wait_until([this] { return closed(); }));
  // A second store reads the file from disk, so the check covers what was written and not what the
  // dialog's store holds in memory.
  gb::ref_ptr<gb::scanner_cfg> written(twainui::make_store());
  written->load_file((cfg + "Fake 1.cfg").c_str());
  gb::ref_ptr<gb::sane_config_schm> scheme(written->get_scheme(gb::scanner_cfg::default_scheme_name().c_str()));
  std::string bytes;
  ASSERT_TRUE(scheme->get_config("mode", bytes));
  EXPECT_EQ("256级灰度", bytes);
  // With the default entry chosen, the current scheme is expected to be stored as -1.
  EXPECT_NE(std::string::npos, written->to_text(false).find("\"cur\":-1"));
  EXPECT_EQ("256级灰度", device.value_of("mode"));
}

TEST_F(settings_dialog, cancel_reverts_the_device_and_leaves_the_file) {
  open();
  controls_of<QComboBox>("mode").front()->setCurrentText("黑白");
  controls_of<QSpinBox>("brightness").front()->setValue(40);
  // Forgets the two changes made above, so that any set found afterwards comes from the revert.
  device.clear_log();
  QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
  EXPECT_TRUE(uitest::wait_until([this] { return closed(); }));
  EXPECT_EQ("24位彩色", device.value_of("mode"));
  EXPECT_EQ(0, device.word_of("brightness"));
  bool reverted_mode = false;
  // One matching call is enough; other options may be set during the revert as well.
  for (const fake::call& c : device.sets()) reverted_mode |= c.option == "mode" && c.value == "24位彩色";
  EXPECT_TRUE(reverted_mode);
  struct stat info {};
  // SetUp emptied the directory, so a failing stat means that no file was written since.
  EXPECT_NE(0, stat((cfg + "Fake 1.cfg").c_str(), &info)) << "Cancel writes nothing";
}

TEST_F(settings_dialog, a_new_scheme_refuses_taken_names_and_delete_all_keeps_the_default) {
  open();
  // Adds a scheme through the input window and returns the refusal text, or an empty string if
  // none was expected. The local is captured by reference, which works because the click at the
  // end returns only after the modal window has closed.
  auto add_named = [this](const QString& name, bool refused) {
    QString refusal;
    QTimer::singleShot(0, [name, refused, &refusal] {
      uitest::wait_until([&] {
        auto* input = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!input || input->objectName() != "Dialog_Input") return false;
        auto* edit = input->findChild<QLineEdit*>("lineEdit");
        edit->setText(name);
        // Armed before the button is pressed, because the refusal box opens inside that click and
        // would otherwise wait for an answer forever.
        if (refused) answer_next_box(&refusal);
        QTest::mouseClick(input->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
        return true;
      });
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>("scheme_add"), Qt::LeftButton);
    return refusal;
  };
  EXPECT_EQ(QString(), add_named("night 1", false));
  auto* box = dialog->findChild<QComboBox*>("scheme_box");
  EXPECT_EQ(2, box->count());
  EXPECT_EQ(QString("night 1"), box->currentText());
  // The default scheme's name is reserved in both languages, whichever one the window currently
  // shows.
  for (const QString& taken : {QString("night 1"), QString("Default setting"), QString("默认设置")})
    EXPECT_EQ(QString("配置方案已存在"), add_named(taken, true)) << taken.toStdString();
  EXPECT_EQ(2, box->count());

  // Answers the question that the delete button asks, and so has to be set up before the click.
  QTimer::singleShot(0, [] {
    uitest::wait_until([] {
      auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!ask) return false;
      ask->button(QMessageBox::Yes)->click();
      return true;
    });
  });
  QTest::mouseClick(dialog->findChild<QPushButton*>("scheme_delete_all"), Qt::LeftButton);
  EXPECT_EQ(1, box->count());
  std::vector<std::string> names;
  // Read back from disk without pressing OK, so the deletion has to be saved at once and the
  // default scheme has to survive in the file too.
  gb::ref_ptr<gb::scanner_cfg> written(twainui::make_store());
  written->load_file((cfg + "Fake 1.cfg").c_str());
  written->get_all_schemes(names);
  EXPECT_EQ(1u, names.size());
}

}  // namespace
