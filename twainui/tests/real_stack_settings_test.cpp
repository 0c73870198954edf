// The settings dialog over the real stack: the SANE library with the driver
// on an emulated scanner of each family, reached through the SANE entry
// points the SANE library hands the settings interface. Counts the rows the
// dialog shows against the options the SANE library lists as active,
// changes the colour mode and checks it on the device and in the scheme
// file, measures the dialog's build and its calls per refresh, and takes
// screenshots in both languages.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config_store.h"
#include "edition.h"
#include "gui_host.h"
#include "kx_settingdialog.h"
#include "lang.h"
#include "qt_test_support.h"
#include "sane_ex.h"
#include "scheme_paths.h"
#include "sim.h"
#include "twain_ui_api.h"

namespace {

// Runs during static initialisation, so both variables are in the environment before load opens
// the SANE library. It is false if either setenv fails, and SetUpTestSuite stops on that.
const bool sim_environment = [] {
  return setenv("KX_USB_BACKEND", "sim", 1) == 0 && setenv("KX_TIME_SCALE", "0.05", 1) == 0;
}();

// The folder keeps its final slash: "/a/b/prog" gives "/a/b/". readlink writes no terminating
// zero, so the string is built from the returned length. If it fails, rfind returns npos, npos + 1
// wraps to 0 and the result is empty, which leaves load with a bare file name.
std::string program_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  return exe.substr(0, exe.rfind('/') + 1);
}

// The SANE library by file name from the program's folder, with its entry
// points in the table the settings interface gets; control_option counted.
struct sane_library {
  void* handle = nullptr;
  // The dialog gets the address of this table, so the table must outlive it; the static object in
  // sane() does.
  sane_api_table api{};
  decltype(&sane_rysane_init) init = nullptr;
  decltype(&sane_rysane_exit) exit = nullptr;

  // The counter, the real entry point and the trace are static because counted_control goes into
  // the table as a plain function pointer and has no object to reach them through.
  static std::atomic<int>& calls() {
    static std::atomic<int> n{0};
    return n;
  }
  // Returned by reference so that load can store the looked-up address through it.
  static decltype(&sane_rysane_control_option_ex)& real_control() {
    static decltype(&sane_rysane_control_option_ex) f = nullptr;
    return f;
  }
  // The (option, action) of every counted call; GUI thread only.
  static std::vector<std::pair<uintptr_t, int>>& trace() {
    static std::vector<std::pair<uintptr_t, int>> t;
    return t;
  }
  // Records the call before forwarding it, so failed calls count too, and passes the result
  // through unchanged. The fixture's own reads use real_control directly and therefore leave the
  // count and the trace alone.
  static SANE_Status counted_control(SANE_Handle h, uintptr_t option, SANE_Action action, void* value, SANE_Int* info) {
    ++calls();
    trace().emplace_back(option, static_cast<int>(action));
    return real_control()(h, option, action, value, info);
  }

  // RTLD_NOW makes an unresolved function fail here and not in the middle of a test. The lookups
  // stop at the first missing name, so the dlerror text printed by SetUpTestSuite is about that
  // one.
  bool load() {
    handle = dlopen((program_folder() + "libsane-rysane.so.1").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    // Takes the function type from the target itself, so each pointer in the table gets its own
    // type without naming it.
    auto sym = [this](auto& target, const char* name) {
      target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(dlsym(handle, name));
      return target != nullptr;
    };
    bool all = sym(init, "sane_rysane_init") && sym(exit, "sane_rysane_exit") &&
               sym(api.get_devices, "sane_rysane_get_devices") && sym(api.open, "sane_rysane_open") &&
               sym(api.close, "sane_rysane_close") &&
               sym(api.get_option_descriptor_ex, "sane_rysane_get_option_descriptor_ex") &&
               sym(real_control(), "sane_rysane_control_option_ex") &&
               sym(api.get_parameters, "sane_rysane_get_parameters") && sym(api.start, "sane_rysane_start") &&
               sym(api.read, "sane_rysane_read") && sym(api.cancel, "sane_rysane_cancel") &&
               sym(api.set_io_mode, "sane_rysane_set_io_mode") && sym(api.get_select_fd, "sane_rysane_get_select_fd") &&
               sym(api.strstatus, "sane_rysane_strstatus") && sym(api.io_control, "sane_rysane_io_control");
    // The real function went into real_control above; the table gets the counting one, so the
    // dialog's control calls pass through it.
    api.control_option_ex = &counted_control;
    return all;
  }
};

struct family {
  const char* name;
  const char* model;  // in the SANE device name
  nlohmann::json device;
};

// The position in this list is the test parameter, so the order and length must agree with the
// values given to INSTANTIATE_TEST_SUITE_P. The model text must occur in the SANE device name,
// because SetUp finds the device by it.
std::vector<family> families() {
  const int vendor = kx::edition::brand_vendor_id;
  const nlohmann::json paper = {{"sheets", 1}, {"size", "A4"}, {"dpi", 200}, {"duplex", true}};
  return {
      {"brelo", "DS-210", {{"id", "brelo1"}, {"model", "brelo"}, {"vendor_id", vendor}, {"product_id", 0x0210},
                 {"serial", "DS2100000001"}, {"ports", {5}}, {"firmware", "BR210A01"}, {"paper", paper}}},
      {"fremo", "DS-500", {{"id", "fremo1"}, {"model", "fremo"}, {"vendor_id", vendor}, {"product_id", 0x0501},
                 {"serial", "DN500SIM00000003"}, {"ports", {3}}, {"firmware", "GT303C0601DN00000001"}, {"paper", paper}}},
      {"cindra", "DS-430", {{"id", "cindra1"}, {"model", "cindra"}, {"vendor_id", vendor}, {"product_id", 0x0430},
                  {"serial", "CD0123456789AB"}, {"ports", {4}}, {"firmware", "CDRA230801"}, {"paper", paper}}},
  };
}

// A null descriptor or an option without a name matches nothing.
bool named(const SANE_Option_Descriptor* d, const char* name) { return d && d->name && strcmp(d->name, name) == 0; }

// Whether the dialog builds a control for this type and constraint.
bool has_control(const SANE_Option_Descriptor* d) {
  // This must agree with what the dialog builds, or listed_rows and shown_rows differ. Buttons and
  // groups fall to the default, and a string with a range or a word list gets no row either.
  switch (d->type) {
    case SANE_TYPE_BOOL:
    case SANE_TYPE_FIXED:
      return true;
    case SANE_TYPE_INT:
      return d->constraint_type != SANE_CONSTRAINT_STRING_LIST;
    case SANE_TYPE_STRING:
      return d->constraint_type == SANE_CONSTRAINT_NONE || d->constraint_type == SANE_CONSTRAINT_STRING_LIST;
    default:
      return false;
  }
}

// The library is loaded and initialised once for the suite, while each test plugs in its own
// emulated scanner, opens it and unplugs it. The parameter is an index into families().
class real_stack : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(sim_environment);
    ASSERT_TRUE(sane().load()) << dlerror();
    SANE_Int version = 0;
    ASSERT_EQ(SANE_STATUS_GOOD, sane().init(&version, nullptr));
  }
  static void TearDownTestSuite() {
    // The pointer is null when load failed, and the teardown still runs then.
    if (sane().exit) sane().exit();
    kxsim::reset();
  }
  static sane_library& sane() {
    static sane_library s;
    return s;
  }

  void SetUp() override {
    ASSERT_NE(nullptr, twainui::start_gui());
    lang_set_code_page(LANG_CP_CHINESE);
    kxsim::reset();
    fam = families()[static_cast<size_t>(GetParam())];
    ASSERT_TRUE(kxsim::plug(fam.device));
    // The driver learns of the device (and of the last one's departure) on
    // its own thread.
    ASSERT_TRUE(uitest::wait_until(
        [this] {
          const SANE_Device** list = nullptr;
          if (sane().api.get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return false;
          for (; *list; ++list)
            if (strstr((*list)->name, fam.model)) {
              // Copied, because the list belongs to the library and a later get_devices call may
              // replace it.
              device_name = (*list)->name;
              return true;
            }
          return false;
        },
        30000));
    ASSERT_EQ(SANE_STATUS_GOOD, sane().api.open(device_name.c_str(), &handle));
    // Puts the stored configuration on the device before any dialog reads it. The returned text is
    // the caller's to release, with twain_ui_free.
    char* scheme = apply_current_config(device_name.c_str(), handle, &sane().api);
    twain_ui_free(scheme);
  }
  void TearDown() override {
    // The dialog works on the open handle, so it goes before the handle is closed, and the device
    // is unplugged last. watch is null if the dialog has already deleted itself, as it does after
    // OK.
    if (watch) delete watch.data();
    if (handle) sane().api.close(handle);
    kxsim::reset();
  }

  void open_dialog() {
    closed = false;
    // Applying the configuration in SetUp also went through the counted table, so the count
    // restarts here to cover the dialog's constructor alone.
    sane_library::calls() = 0;
    QElapsedTimer timer;
    timer.start();
    dialog = new kx_settingdialog(nullptr, handle, &sane().api, true, device_name.c_str(),
                                  twainui::current_store().get(), [this](ui_result r) { closed |= r == UI_RESULT_CLOSE_SETTING; },
                                  nullptr);
    build_ms = timer.nsecsElapsed() / 1e6;
    build_calls = sane_library::calls();
    // The raw dialog pointer dangles once the dialog deletes itself; watch turns null and shows
    // when that has happened.
    watch = dialog;
    dialog->show();
    ASSERT_TRUE(uitest::wait_until([this] { return dialog->isVisible(); }));
  }
  // Option numbers of the rows the dialog shows.
  std::set<int> shown_rows() {
    std::set<int> rows;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      // Push buttons carry option numbers too, but has_control leaves button options out of the
      // listed side, so they are skipped here as well.
      if (!w->property("controls_id").isValid() || qobject_cast<QPushButton*>(w)) continue;
      bool hidden = false;
      // A row counts as hidden if it or a parent below the scroll area is hidden. The walk stops
      // at the scroll area, so whatever hides the area itself does not remove its rows.
      for (QWidget* up = w; up && !qobject_cast<QScrollArea*>(up); up = up->parentWidget()) hidden |= up->isHidden();
      if (!hidden) rows.insert(w->property("controls_id").toInt());
    }
    return rows;
  }
  // Option numbers the SANE library lists as active, with a control the
  // dialog builds, outside the area edges (edited through the area tool).
  std::set<int> listed_rows() {
    std::set<int> rows;
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so a count of 40 means the options 1
    // to 39 are looked at.
    sane_library::real_control()(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    for (int n = 1; n < count; ++n) {
      const SANE_Option_Descriptor* d = sane().api.get_option_descriptor_ex(handle, static_cast<uintptr_t>(n));
      if (!d || (d->cap & SANE_CAP_INACTIVE) || !has_control(d)) continue;
      if (named(d, "tl-x") || named(d, "tl-y") || named(d, "br-x") || named(d, "br-y")) continue;
      rows.insert(n);
    }
    return rows;
  }
  // Returns -1 if no option has the name. Callers assert a result above 0, since 0 is the option
  // count itself.
  int option_number(const char* name) {
    SANE_Int count = 0;
    sane_library::real_control()(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    for (int n = 1; n < count; ++n)
      if (named(sane().api.get_option_descriptor_ex(handle, static_cast<uintptr_t>(n)), name)) return n;
    return -1;
  }
  std::string device_text(int n) {
    const SANE_Option_Descriptor* d = sane().api.get_option_descriptor_ex(handle, static_cast<uintptr_t>(n));
    // Zeroed and larger than the option, so the text is terminated even if the value fills its
    // whole size: a size of 10 gives 24 bytes.
    std::vector<char> buffer(static_cast<size_t>(d->size) * 2 + 4, '\0');
    sane_library::real_control()(handle, static_cast<uintptr_t>(n), SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
    return buffer.data();
  }

  family fam;
  std::string device_name;
  SANE_Handle handle = nullptr;
  kx_settingdialog* dialog = nullptr;
  QPointer<kx_settingdialog> watch;
  bool closed = false;
  double build_ms = 0;
  int build_calls = 0;
};

TEST_P(real_stack, the_dialog_shows_every_active_option_and_keeps_a_colour_mode_chosen_with_ok) {
  open_dialog();
  const std::set<int> listed = listed_rows();
  // Two empty sets would compare equal below; this makes sure there is something to compare.
  EXPECT_GT(listed.size(), 10u);
  EXPECT_EQ(listed, shown_rows()) << "one row per option the SANE library lists as active";

  const int mode = option_number("mode");
  ASSERT_GT(mode, 0);
  QComboBox* box = nullptr;
  for (QComboBox* b : dialog->findChildren<QComboBox*>())
    if (b->property("controls_id").toInt() == mode) box = b;
  ASSERT_NE(nullptr, box);
  const std::string before = device_text(mode);
  QString chosen;
  // Takes the first entry that differs from the device's present mode, since choosing the same one
  // again would change nothing.
  for (int i = 0; i < box->count() && chosen.isEmpty(); ++i)
    if (box->itemText(i).toStdString() != before) chosen = box->itemText(i);
  ASSERT_FALSE(chosen.isEmpty());

  // A change that reloads the options: the set, the refresh (from the read
  // of the tone record to its second read of the option count) and the
  // scheme check after it.
  sane_library::calls() = 0;
  sane_library::trace().clear();
  box->setCurrentText(chosen);
  // Read straight after the change because the dialog makes its control calls inside
  // setCurrentText.
  const int change_calls = sane_library::calls();
  const auto& calls = sane_library::trace();
  size_t start = 0, counts = 0, end = 0;
  while (start < calls.size() && calls[start] != std::make_pair(uintptr_t{SANE_OPT_ID_CUSTOM_GAMMA}, 0)) ++start;
  // end stops one past the second read of option 0. With the calls mode set, tone record, 0, 5, 0,
  // start is 1 and end is 5, so the refresh took 4 calls. If the tone record is never read, start
  // reaches the end, counts stays 0 and the assertion fails.
  for (end = start; end < calls.size() && counts < 2; ++end) counts += calls[end] == std::make_pair(uintptr_t{0}, 0);
  ASSERT_EQ(2u, counts) << "the change reloaded the options";
  const size_t refresh_calls = end - start;
  EXPECT_EQ(chosen.toStdString(), device_text(mode));
  // Listed anew, because a different mode may change which options are active.
  EXPECT_EQ(listed_rows(), shown_rows()) << "after the reload";
  fprintf(stderr,
          "[ figures  ] %s: %zu options shown, dialog built in %.1f ms with %d control calls; "
          "a reloading change %d calls, of them %zu the refresh\n",
          fam.name, listed.size(), build_ms, build_calls, change_calls, refresh_calls);
  uitest::screenshot(dialog, std::string("settings_") + fam.name + "_zh");

  QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
  ASSERT_TRUE(uitest::wait_until([this] {
    // processEvents does not deliver deferred deletes, so each poll sends them itself; otherwise
    // the dialog could stay alive until the time limit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watch.isNull();
  }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(chosen.toStdString(), device_text(mode)) << "OK keeps the device's mode";

  SANE_Int pid = 0;
  sane_library::real_control()(handle, SANE_OPT_ID_PID, SANE_ACTION_GET_VALUE, &pid, nullptr);
  // A fresh store, so the mode checked below comes from the file on disk and not from the store
  // the dialog was given.
  gb::ref_ptr<gb::scanner_cfg> written(twainui::make_store());
  const std::string file = twainui::config_folder() + gb::scheme_file_stem(device_name, static_cast<unsigned>(pid)) + ".cfg";
  ASSERT_EQ(0, written->load_file(file.c_str())) << file;
  gb::ref_ptr<gb::sane_config_schm> scheme(written->get_scheme(gb::scanner_cfg::default_scheme_name().c_str()));
  ASSERT_TRUE(scheme);
  std::string stored;
  ASSERT_TRUE(scheme->get_config("mode", stored));
  EXPECT_EQ(chosen.toStdString(), stored) << "the scheme file holds the mode";
}

TEST_P(real_stack, english_texts) {
  lang_set_code_page(LANG_CP_ENGLISH);
  // The dialog is built only once the translation is in place, so its texts and widths are English
  // from the start.
  ASSERT_TRUE(uitest::wait_until([] { return QCoreApplication::translate("kx_settingdialog", "ok") == "OK"; }));
  open_dialog();
  EXPECT_EQ(QString("OK"), dialog->findChild<QPushButton*>("ok")->text());
  EXPECT_EQ(listed_rows(), shown_rows());
  uitest::expect_unclipped(dialog);
  uitest::screenshot(dialog, std::string("settings_") + fam.name + "_en");
  lang_set_code_page(LANG_CP_CHINESE);
}

// No manual lies beside this program: Help tells the user so instead of
// doing nothing.
TEST_P(real_stack, help_without_its_manual_says_the_file_cannot_be_opened) {
  open_dialog();
  const int help = option_number("help");
  ASSERT_GT(help, 0);
  QPushButton* button = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->property("controls_id").toInt() == help) button = b;
  ASSERT_NE(nullptr, button);
  QString told;
  // Queued before the click, because click() does not return while the message box runs its own
  // loop. The timer fires inside that loop, waits for the box to become active, keeps its text and
  // presses Ok, which lets click() return.
  QTimer::singleShot(0, [&told] {
    ASSERT_TRUE(uitest::wait_until([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    told = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  button->click();
  // The expected text comes from the library's own status text, so the check holds in whichever
  // language is set. The next line rules out two empty texts matching.
  EXPECT_EQ(QString::fromUtf8(sane().api.strstatus(static_cast<SANE_Status>(0x10F))), told);
  EXPECT_FALSE(told.isEmpty());
  EXPECT_TRUE(dialog->isVisible());
}

// The values index families(), so a fourth entry there runs only if 3 is added here. The name
// function ends each test's name with the family, as in english_texts/brelo.
INSTANTIATE_TEST_SUITE_P(families, real_stack, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(families()[static_cast<size_t>(info.param)].name);
                         });

}  // namespace
