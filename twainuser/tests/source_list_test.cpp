// The settings library's windows on the TWAIN road, in a Qt host as the main program is: the source lists and the source's message box.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMessageBox>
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

// A shown main window and the application library's manager on it.
struct host {
    QWidget main_window;
    KxTwainDSM dsm = nullptr;
    host() {
        ds_test::prepare_environment("");
        main_window.resize(400, 300);
        main_window.show();
        EXPECT_EQ(KxTwain_CreateDSM(reinterpret_cast<KxTwainWindow>(main_window.winId()), &dsm), 0);
    }
    ~host() { EXPECT_EQ(KxTwain_DestroyDSM(dsm), 0); }
};

// The settings library's list, shown by the application library itself
// (KxTwain_CreateSelectedDSEx) or by the manager for MSG_USERSELECT
// (KxTwain_CreateSelectedDS): a cancel is no selection, a pick is the source,
// remembered for the next start.
TEST(SourceList, EitherListIsCancelledOrPicksTheSourceItRemembers) {
    const struct {
        int (*create)(KxTwainDSM, KxTwainDS*);
        const char* screenshot;
    } lists[] = {{&KxTwain_CreateSelectedDSEx, "twainuser_source_list"},
                 {&KxTwain_CreateSelectedDS, "twaindsm_user_select"}};
    for (const auto& shown : lists) {
        SCOPED_TRACE(shown.screenshot);
        host h;
        ASSERT_NE(h.dsm, nullptr);
        KxTwainDS ds = nullptr;
        int rc = -1;
        run_modal([&] { rc = shown.create(h.dsm, &ds); },
                  [](QWidget* dialog) {
                      QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
                  });
        EXPECT_EQ(rc, KXTWAIN_ERR_NOSELECTION);
        EXPECT_EQ(ds, nullptr);

        run_modal([&] { rc = shown.create(h.dsm, &ds); },
                  [&](QWidget* dialog) {
                      auto* list = dialog->findChild<QListWidget*>("listWidget");
                      ASSERT_NE(list, nullptr);
                      ASSERT_EQ(list->count(), 1) << "only the edition's source is installed here";
                      EXPECT_TRUE(list->item(0)->text().startsWith("Dornell Kelpa Scanner 4."));
                      EXPECT_EQ(list->currentRow(), 0);
                      uitest::screenshot(dialog, shown.screenshot);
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
    }
}

// A source that cannot load the SANE library says so in the settings
// library's message box; the open fails once the box is answered.
TEST(SourceList, TheSourcesMessageBoxIsTheSettingsLibrarys) {
    host h;
    ASSERT_NE(h.dsm, nullptr);
    kx::registry::delete_value(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key,
                               "DriverPath64");
    KxTwainDS ds = nullptr;
    ASSERT_EQ(KxTwain_CreateDS(h.dsm, 0, &ds), 0);

    // The box runs its own loop on this thread: it is answered from a timer.
    std::atomic<bool> returned{false};
    bool answered = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        look.stop();
        answered = true;
        EXPECT_TRUE(box->text().startsWith("Load scanner driver failed:")) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(QString("Software\\") + kx::edition::registry_key + "\\DriverPath64: "))
            << box->text().toStdString();
        uitest::screenshot(box, "twainds_load_failed_box");
        box->button(QMessageBox::Ok)->click();
    });
    look.start();
    int rc = -1;
    std::thread caller([&] {
        rc = KxTwain_OpenDS(ds);
        returned = true;
    });
    EXPECT_TRUE(uitest::wait_until([&] { return returned.load(); }, 60000));
    caller.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(rc, KXTWAIN_ERR_FAIL);
    EXPECT_EQ(KxTwain_DestroyDS(ds), 0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
