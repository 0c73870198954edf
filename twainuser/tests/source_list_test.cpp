// The settings library's source list through KxTwain_CreateSelectedDSEx, in a Qt host as the main program is.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "KxTwain.h"
#include "qt_test_support.h"
#include "twain_session.h"

namespace {

using uitest::run_modal;

TEST(SourceList, TheRememberedSourceIsPreselectedAndTheChoiceRemembered) {
    ds_test::prepare_environment("");
    QWidget main_window;
    main_window.resize(400, 300);
    main_window.show();
    KxTwainDSM dsm = nullptr;
    ASSERT_EQ(KxTwain_CreateDSM(reinterpret_cast<KxTwainWindow>(main_window.winId()), &dsm), 0);

    KxTwainDS ds = nullptr;
    int rc = -1;
    run_modal([&] { rc = KxTwain_CreateSelectedDSEx(dsm, &ds); },
              [](QWidget* dialog) {
                  QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
              });
    EXPECT_EQ(rc, KXTWAIN_ERR_NOSELECTION);
    EXPECT_EQ(ds, nullptr);

    run_modal([&] { rc = KxTwain_CreateSelectedDSEx(dsm, &ds); },
              [](QWidget* dialog) {
                  auto* list = dialog->findChild<QListWidget*>("listWidget");
                  ASSERT_NE(list, nullptr);
                  ASSERT_EQ(list->count(), 1) << "only the edition's sources are offered";
                  EXPECT_TRUE(list->item(0)->text().startsWith("Dornell Kelpa Scanner 4."));
                  EXPECT_EQ(list->currentRow(), 0);
                  uitest::screenshot(dialog, "twainuser_source_list");
                  QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
              });
    ASSERT_EQ(rc, 0);
    char name[64];
    ASSERT_EQ(KxTwain_GetDSName(ds, name, sizeof name), 0);
    EXPECT_STREQ(name, "Dornell Kelpa Scanner");
    char config[512];
    KxBase_GetConfigPath(config, sizeof config);
    char remembered[64] = {};
    KxBase_GetProfileString((std::string(config) + "config.ini").c_str(), "twain", "source", "", remembered,
                            sizeof remembered);
    EXPECT_STREQ(remembered, "Dornell Kelpa Scanner");
    EXPECT_EQ(KxTwain_DestroyDS(ds), 0);
    EXPECT_EQ(KxTwain_DestroyDSM(dsm), 0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
