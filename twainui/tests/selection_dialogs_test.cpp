// The three selection windows through their exports, called from a worker
// thread of a Qt host: device rows with serial suffixes, TWAIN identities
// with the default preselected, SANE back ends loaded and resolved.
#include <gtest/gtest.h>
#include <link.h>

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "KxBase.h"
#include "RyTwainUI.h"
#include "lang.h"
#include "qt_test_support.h"

namespace {

using uitest::run_modal;

// Gives the texts in display order, so a comparison with an expected list checks the order of the
// rows as well as their wording.
QStringList rows_of(QWidget* dialog) {
  QStringList rows;
  auto* list = dialog->findChild<QListWidget*>("listWidget");
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// The row is set directly, while the button gets a simulated mouse click. When the click opens
// another modal box, this does not return until that box is dismissed.
void pick(QWidget* dialog, int row, const char* button) {
  dialog->findChild<QListWidget*>("listWidget")->setCurrentRow(row);
  QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

// A serial is expected wherever names coincide once a trailing number is set aside: "Dornell
// DS-430" and "Dornell DS-430 - 1" both get one, as do the two Cindra units ending in 1 and 2.
// "Brelo B2" has no counterpart and stays bare.
TEST(device_selection, coinciding_names_carry_their_serial_and_each_row_returns_its_own_id) {
  const std::vector<device_candidate> devices{
      {1, "DS-500 - 1", "DN5A"}, {2, "DS-500 - 1", "DN5B"}, {3, "Cindra C1 - 7 - 1", "C1A"},
      {4, "Cindra C1 - 7 - 2", "C1B"}, {5, "Brelo B2", "B2A"},
      // Two of one model as the SANE library names them.
      {6, "Dornell DS-430", "CD01"}, {7, "Dornell DS-430 - 1", "CD02"}};
  const QStringList expected{"DS-500 - 1 (SN DN5A)", "DS-500 - 1 (SN DN5B)", "Cindra C1 - 7 - 1 (SN C1A)",
                             "Cindra C1 - 7 - 2 (SN C1B)", "Brelo B2", "Dornell DS-430 (SN CD01)",
                             "Dornell DS-430 - 1 (SN CD02)"};
  // A dialog closes with its choice, so each row needs a dialog of its own.
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    // Neither an id in the list nor the -1 of Cancel, so a call that never delivered a result
    // would be noticed.
    int chosen = -2;
    run_modal([&] { chosen = choose_scanner(&devices); },
              [&](QWidget* dialog) {
                EXPECT_EQ(expected, rows_of(dialog));
                if (row == 0) uitest::screenshot(dialog, "device_select_zh");
                pick(dialog, row, "pbtn_ok");
              });
    EXPECT_EQ(devices[static_cast<size_t>(row)].id, chosen);
  }
  int chosen = -2;
  run_modal([&] { chosen = choose_scanner(&devices); },
            [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("pbtn_cancel"), Qt::LeftButton); });
  EXPECT_EQ(-1, chosen);
}

TEST(device_selection, english_texts_follow_the_catalogue) {
  const std::vector<device_candidate> devices{{1, "DS-500 - 1", "DN5A"}, {2, "DS-500 - 1", "DN5B"}};
  // The language holds for the whole process, so the test puts Chinese back at its end for those
  // that follow.
  lang_set_code_page(LANG_CP_ENGLISH);
  int chosen = -2;
  run_modal([&] { chosen = choose_scanner(&devices); },
            [](QWidget* dialog) {
              EXPECT_EQ(QString("Select device"), dialog->windowTitle());
              EXPECT_EQ(QString("OK"), dialog->findChild<QPushButton*>("pbtn_ok")->text());
              uitest::screenshot(dialog, "device_select_en");
              // Row 1 is the second candidate, so id 2 is expected although both candidates share
              // one name.
              pick(dialog, 1, "pbtn_ok");
            });
  EXPECT_EQ(2, chosen);
  lang_set_code_page(LANG_CP_CHINESE);
}

// Starting from zeroes and letting strncpy pad the name with zeroes leaves no stray bytes in the
// fields, which the comparisons with memcmp below depend on.
Twpp::TW_IDENTITY identity(uint32_t id, const char* product, uint16_t major, uint16_t minor) {
  Twpp::TW_IDENTITY out{};
  out.Id = id;
  out.Version.MajorNum = major;
  out.Version.MinorNum = minor;
  strncpy(out.ProductName, product, sizeof out.ProductName);
  return out;
}

TEST(twain_source_selection, the_last_default_is_preselected_and_cancel_gives_a_zero_identity) {
  // A name of the full 34 bytes without its zero is read no further.
  Twpp::TW_IDENTITY full = identity(9, "", 1, 0);
  memset(full.ProductName, 'N', sizeof full.ProductName);
  // "Dornell DS" stands at rows 0 and 2 with different versions. The default is given by product
  // name alone, so both match, and row 2 is the one expected to be preselected.
  const std::vector<Twpp::TW_IDENTITY> sources{identity(1, "Dornell DS", 2, 1), identity(2, "Other", 1, 0),
                                         identity(3, "Dornell DS", 3, 0), full};
  Twpp::TW_IDENTITY out{};
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    lang_set_code_page(cp);
    run_modal([&] { show_twain_srclist_ui(sources.data(), 4, "Dornell DS", nullptr, &out); },
              [&](QWidget* dialog) {
                EXPECT_EQ((QStringList{"Dornell DS 2.1", "Other 1.0", "Dornell DS 3.0",
                                       QString(34, 'N') + " 1.0"}),
                          rows_of(dialog));
                EXPECT_EQ(2, dialog->findChild<QListWidget*>("listWidget")->currentRow());
                uitest::screenshot(dialog, cp == LANG_CP_CHINESE ? "twain_source_select_zh" : "twain_source_select_en");
                // OK is pressed without picking a row, so what comes back is the preselected
                // entry, compared below as a whole structure and not just by its id.
                QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
              });
    EXPECT_EQ(0, memcmp(&sources[2], &out, sizeof out));
  }
  lang_set_code_page(LANG_CP_CHINESE);
  run_modal([&] { show_twain_srclist_ui(sources.data(), 4, "nobody", nullptr, &out); },
            [](QWidget* dialog) {
              // A default name that matches no source falls back to the first row.
              EXPECT_EQ(0, dialog->findChild<QListWidget*>("listWidget")->currentRow());
              QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
            });
  const Twpp::TW_IDENTITY zero{};
  // The structure still held the third source from the loop above, so this shows that Cancel
  // overwrites it with zeroes and does not merely leave it alone.
  EXPECT_EQ(0, memcmp(&zero, &out, sizeof out));
  // An empty list: OK does nothing, the window stays until Cancel.
  run_modal([&] { show_twain_srclist_ui(nullptr, 0, "Dornell DS", nullptr, &out); },
            [](QWidget* dialog) {
              QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
              EXPECT_TRUE(dialog->isVisible());
              QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
            });
  EXPECT_EQ(0, memcmp(&zero, &out, sizeof out));
}

// Asks the dynamic loader which objects are mapped at this moment. The match is a substring of the
// path, so a bare file name is enough.
bool is_loaded(const std::string& file) {
  // dl_iterate_phdr takes a plain function pointer, so its lambda cannot capture; the name sought
  // and the answer travel through the data pointer instead.
  struct query {
    std::string file;
    bool found;
  } q{file, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* q = static_cast<query*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(q->file) != std::string::npos) q->found = true;
        // Zero keeps the walk going; another value would end it and become the result of
        // dl_iterate_phdr.
        return 0;
      },
      &q);
  return q.found;
}

// A back end missing one entry point is unloaded again and reported; a
// complete one comes back resolved.
TEST(sane_source_selection, only_a_complete_back_end_is_taken) {
  const std::string broken = std::string(KX_TINY_BACKEND_DIR) + "/libsane-broken.so";
  const std::string tiny = std::string(KX_TINY_BACKEND_DIR) + "/libsane-tiny.so";
  // The two arrays run in parallel and end with a null entry, so the same index must mean the same
  // back end in both.
  const char* names[] = {"broken", "tiny", nullptr};
  const char* paths[] = {broken.c_str(), tiny.c_str(), nullptr};
  void* library = nullptr;
  sane_api_table table{};
  // The call is given no buffer size, so the array has to hold the longest name above with its
  // terminator.
  char name[16] = "x";
  QString refusal;
  bool unloaded_before_the_box = false;
  run_modal([&] { show_srclist_ui(names, paths, nullptr, &library, &table, name); },
            [&](QWidget* dialog) {
              uitest::screenshot(dialog, "sane_source_select_zh");
              // The refusal's box: looked at, then dismissed, from a timer of its own loop.
              QTimer::singleShot(0, [&] {
                // Tried again until the box is up. The timer has to be set before the click on OK,
                // because that click does not return while the box is open.
                uitest::wait_until([&] {
                  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                  if (!box) return false;
                  refusal = box->text();
                  // Looked up while the box is still on screen, which shows that the unloading
                  // came before the message and not after its dismissal.
                  unloaded_before_the_box = !is_loaded("libsane-broken.so");
                  box->button(QMessageBox::Ok)->click();
                  return true;
                });
              });
              pick(dialog, 0, "pushButton_OK");
              EXPECT_TRUE(dialog->isVisible()) << "the list stays for another choice";
              pick(dialog, 1, "pushButton_OK");
            });
  EXPECT_EQ(QString("查找函数失败"), refusal);
  EXPECT_TRUE(unloaded_before_the_box);
  EXPECT_STREQ("tiny", name);
  ASSERT_NE(nullptr, library);
  // Views the table as a plain array of 15 pointers. Slots 10 and 12 are expected to stay null
  // even for a complete back end, and the other 13 to be filled.
  void** entries = reinterpret_cast<void**>(&table);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(i != 10 && i != 12, entries[i] != nullptr) << i;
  EXPECT_TRUE(is_loaded("libsane-tiny.so"));
  // The library handle passes to the caller, who has to unload it. From here on the table's
  // pointers lead into unloaded code and must not be called.
  KxBase_DestroyDll(static_cast<KxDll>(library));
  EXPECT_FALSE(is_loaded("libsane-tiny.so"));

  // Cancel: nothing loaded, nothing returned.
  run_modal([&] { show_srclist_ui(names, paths, nullptr, &library, &table, name); },
            [](QWidget* dialog) {
              QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
            });
  // library, name and table still carried the results of the earlier choice, so these checks prove
  // that Cancel clears all three.
  EXPECT_EQ(nullptr, library);
  EXPECT_STREQ("", name);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(nullptr, entries[i]);

  lang_set_code_page(LANG_CP_ENGLISH);
  run_modal([&] { show_srclist_ui(names, paths, nullptr, &library, &table, name); },
            [](QWidget* dialog) {
              EXPECT_EQ(QString("Cancel"), dialog->findChild<QPushButton*>("pushButton_Cancel")->text());
              uitest::screenshot(dialog, "sane_source_select_en");
              QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
            });
  lang_set_code_page(LANG_CP_CHINESE);
}

}  // namespace
