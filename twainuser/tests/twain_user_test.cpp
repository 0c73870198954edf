// The TWAIN application library end to end: our manager, the real data source,
// SANE library and driver over the emulated scanners of each model family,
// with no fake anywhere.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "KxTwain.h"
#include "scanimage_pages.h"

namespace {

using namespace ds_test;

const int sheets = 3;
KxTwainWindow const window = reinterpret_cast<KxTwainWindow>(0x5a);

// A base-library image as top-down RGB or gray rows.
page from_image(KxImage image) {
    KxImageInfo info{};
    uint8_t* data = nullptr;
    KxBase_GetImageInfo(image, &info);
    KxBase_GetImageData(image, &data);
    page p;
    p.width = static_cast<int>(info.width);
    p.height = static_cast<int>(info.height);
    p.channels = info.type == KXBASE_IMGTYPE_GRAY ? 1 : 3;
    for (uint32_t y = 0; y < info.height; ++y) {
        const uint8_t* row = data + static_cast<size_t>(info.widthStep) *
                                        (info.origin == KXBASE_IMGORIGIN_BOTTOM ? info.height - 1 - y : y);
        for (uint32_t x = 0; x < info.width; ++x) {
            if (info.type == KXBASE_IMGTYPE_BGR) {
                p.pixels.insert(p.pixels.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            } else if (info.type == KXBASE_IMGTYPE_RGB) {
                p.pixels.insert(p.pixels.end(), {row[3 * x], row[3 * x + 1], row[3 * x + 2]});
            } else {
                p.pixels.push_back(row[x]);
            }
        }
    }
    return p;
}

// What the callbacks saw, in order: events as negative numbers, pages as their index.
struct recorder {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> sequence;
    std::vector<page> pages;
    bool on_transfer_thread = true;
    std::thread::id caller = std::this_thread::get_id();

    static void event(KxTwainDS, uint32_t e, void* self) {
        auto* r = static_cast<recorder*>(self);
        std::lock_guard<std::mutex> hold(r->lock);
        r->on_transfer_thread = r->on_transfer_thread && std::this_thread::get_id() != r->caller;
        r->sequence.push_back(-static_cast<int>(e));
        r->changed.notify_all();
    }
    static void image(KxTwainDS, KxImage image, void* self) {
        auto* r = static_cast<recorder*>(self);
        page p = from_image(image);
        std::lock_guard<std::mutex> hold(r->lock);
        r->sequence.push_back(static_cast<int>(r->pages.size()));
        r->pages.push_back(std::move(p));
    }
    // Plain ends and ends by a fault (the fault's code in the high bits) alike.
    bool wait_for_end(int bursts = 1) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(300), [&] {
            return std::count_if(sequence.begin(), sequence.end(),
                                 [](int e) { return e < 0 && (-e & 0xFFFF) == 2; }) >= bursts;
        });
    }
};

class TwainUser : public ::testing::Test {
protected:
    void SetUp() override {
        prepare_environment("");
        // An administrator password of the test's own, read when the driver first loads.
        write_file(data_folder() + "/config/debug.cfg", read_file(data_folder() + "/config/debug.cfg") +
                                                            "[login]\nadmin_password_hash=" +
                                                            kx::edition::hash_password("test-word") + "\n");
        kxsim::reset();
        ASSERT_TRUE(kxsim::plug(fremo_device(sheets, true)));
        ASSERT_EQ(KxTwain_CreateDSM(window, &dsm), 0);
    }
    void TearDown() override {
        if (ds) KxTwain_DestroyDS(ds);
        EXPECT_EQ(KxTwain_DestroyDSM(dsm), 0);
        kxsim::reset();
    }
    KxTwainDSM dsm = nullptr;
    KxTwainDS ds = nullptr;
};

TEST_F(TwainUser, TheEditionsSourceIsListedAndRemembered) {
    // The manager also finds a source of another maker; the list leaves it out.
    ASSERT_EQ(KxTwain_DestroyDSM(dsm), 0);
    const std::string log = test_root() + "/manager.log";
    setenv("KX_TWAIN_DSM_LOG", log.c_str(), 1);
    setenv("TWAIN_DS_PATH", (std::string(RECORDER_FOLDER) + ":" + program_folder()).c_str(), 1);
    ASSERT_EQ(KxTwain_CreateDSM(window, &dsm), 0);
    unsetenv("KX_TWAIN_DSM_LOG");
    EXPECT_NE(read_file(log).find("Recorder"), std::string::npos) << read_file(log);

    int32_t count = 0;
    ASSERT_EQ(KxTwain_GetDSCount(dsm, &count), 0);
    ASSERT_EQ(count, 1);
    const std::string name = "Dornell Kelpa Scanner";
    char buf[64];
    EXPECT_EQ(KxTwain_GetDSNameWithIndex(dsm, 0, buf, static_cast<uint32_t>(name.size())), 1);
    ASSERT_EQ(KxTwain_GetDSNameWithIndex(dsm, 0, buf, static_cast<uint32_t>(name.size() + 1)), 0);
    EXPECT_EQ(buf, name);
    EXPECT_EQ(KxTwain_GetDSNameWithIndex(dsm, 1, buf, sizeof buf), 3);
    EXPECT_EQ(KxTwain_CreateDS(dsm, 1, &ds), 3);

    ASSERT_EQ(KxTwain_CreateDefaultDS(dsm, &ds), 0);
    EXPECT_EQ(KxTwain_DestroyDSM(dsm), 1) << "sources of the manager still exist";
    char config[512];
    KxBase_GetConfigPath(config, sizeof config);
    char remembered[64] = {};
    KxBase_GetProfileString((std::string(config) + "config.ini").c_str(), "twain", "source", "", remembered,
                            sizeof remembered);
    EXPECT_EQ(remembered, name);
    ASSERT_EQ(KxTwain_GetDSName(ds, buf, sizeof buf), 0);
    EXPECT_EQ(buf, name);
    EXPECT_EQ(KxTwain_CloseDS(ds), KXTWAIN_ERR_FAIL) << "never opened";
}

// Without a display the manager shows no list: its selection is the source
// chosen last, else the first, and cannot be cancelled.
TEST_F(TwainUser, WithoutADisplayTheManagersSelectionIsItsDefault) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    ASSERT_EQ(KxTwain_CreateSelectedDS(dsm, &ds), 0);
    char buf[64];
    ASSERT_EQ(KxTwain_GetDSName(ds, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Dornell Kelpa Scanner");
    EXPECT_EQ(KxTwain_CreateSelectedDS(dsm, nullptr), 3);
    EXPECT_EQ(KxTwain_CreateSelectedDS(nullptr, &ds), 3);
}

TEST_F(TwainUser, ASingleSheetScanPutsTheTransferCountBack) {
    ASSERT_EQ(KxTwain_CreateDS(dsm, 0, &ds), 0);
    ASSERT_EQ(KxTwain_OpenDS(ds), 0);
    recorder single;
    ASSERT_EQ(KxTwain_EnableDSWithSingleScan(ds, window, recorder::event, &single, recorder::image, &single), 0);
    ASSERT_TRUE(single.wait_for_end());
    EXPECT_EQ(KxTwain_DisableDS(ds), 0);
    {
        // One sheet: both its sides, as the duplex source counts a transfer.
        std::lock_guard<std::mutex> hold(single.lock);
        EXPECT_EQ(single.sequence, (std::vector<int>{-1, 0, 1, -2}));
    }
    // The count is back to every page: the next scan takes all that is left.
    recorder rest;
    ASSERT_EQ(KxTwain_EnableDS(ds, 0, window, recorder::event, &rest, recorder::image, &rest), 0);
    ASSERT_TRUE(rest.wait_for_end());
    KxTwain_DisableDS(ds);
    std::lock_guard<std::mutex> hold(rest.lock);
    EXPECT_EQ(rest.pages.size(), 2u * (sheets - 1));
}

TEST_F(TwainUser, DeviceInformationAndAdministrationGoThroughTheSource) {
    ASSERT_EQ(KxTwain_CreateDS(dsm, 0, &ds), 0);
    ASSERT_EQ(KxTwain_OpenDS(ds), 0);

    KxTwainDeviceCustomInfo info;
    ASSERT_EQ(KxTwain_GetDSDeviceCustomInfo(ds, &info), 0);
    const auto device = fremo_device(sheets, true);
    EXPECT_EQ(info.vid, device["vendor_id"].get<uint32_t>());
    EXPECT_EQ(info.pid, device["product_id"].get<uint32_t>());
    EXPECT_EQ(info.sn, device["serial"].get<std::string>());
    EXPECT_EQ(info.fwVersion, device["firmware"].get<std::string>());
    EXPECT_STREQ(info.mac, "") << "the source has no MAC address capability";
    EXPECT_STRNE(info.drvVersion, "");
    EXPECT_STRNE(info.company, "");

    char name[256];
    ASSERT_EQ(KxTwain_GetDSDeviceName(ds, name, sizeof name), 0);
    const std::string device_name = name;
    ASSERT_FALSE(device_name.empty());
    EXPECT_EQ(KxTwain_GetDSDeviceName(ds, name, static_cast<uint32_t>(device_name.size())), 3);
    EXPECT_EQ(KxTwain_GetDSDeviceName(ds, name, static_cast<uint32_t>(device_name.size() + 1)), 0);

    const std::string user = kx::edition::admin_user_name;
    EXPECT_EQ(KxTwain_ClearDSRollerCount(ds), KXTWAIN_ERR_FAIL) << "not signed in";
    EXPECT_EQ(KxTwain_LoginDS(ds, std::string(34, 'u').c_str(), "test-word"), 3);
    EXPECT_EQ(KxTwain_LoginDS(ds, user.c_str(), std::string(34, 'p').c_str()), 3);
    ASSERT_EQ(KxTwain_LoginDS(ds, user.c_str(), "test-word"), 0);
    const std::string log = test_root() + "/driver.log";
    EXPECT_EQ(KxTwain_GetDSDriverLog(ds, (test_root() + "/" + std::string(256, 'x')).c_str()), 3);
    ASSERT_EQ(KxTwain_GetDSDriverLog(ds, log.c_str()), 0);
    EXPECT_FALSE(read_file(log).empty());
    ASSERT_EQ(KxTwain_ClearDSRollerCount(ds), 0);
    ASSERT_EQ(KxTwain_GetDSDeviceCustomInfo(ds, &info), 0);
    EXPECT_EQ(info.rollerCount, 0u);
    EXPECT_EQ(KxTwain_LogoutDS(ds), 0);
    EXPECT_EQ(KxTwain_ClearDSRollerCount(ds), KXTWAIN_ERR_FAIL) << "signed out";
}

// Each model family through the same source: event 1, every page equal pixel
// for pixel to scanimage's for the same scenario, event 2; and the device's
// own ids in the device information.
class EachFamily : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        if (ds) KxTwain_DestroyDS(ds);
        if (dsm) {
            EXPECT_EQ(KxTwain_DestroyDSM(dsm), 0);
        }
        kxsim::reset();
    }
    KxTwainDSM dsm = nullptr;
    KxTwainDS ds = nullptr;
};

TEST_P(EachFamily, EnablingWithoutTheInterfaceDeliversEveryPageAsAnImage) {
    const nlohmann::json device = family_device(GetParam(), sheets);
    // Before this process holds the device: it serves one process at a time.
    const std::vector<page> expected = scanimage_pages(device, 2 * sheets, scan_time_scale(GetParam()));
    ASSERT_EQ(expected.size(), 2u * sheets);
    prepare_environment("");
    setenv("KX_TIME_SCALE", scan_time_scale(GetParam()).c_str(), 1);
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(device));
    ASSERT_EQ(KxTwain_CreateDSM(window, &dsm), 0);
    ASSERT_EQ(KxTwain_CreateDS(dsm, 0, &ds), 0);
    ASSERT_EQ(KxTwain_OpenDS(ds), 0);
    EXPECT_EQ(KxTwain_OpenDS(ds), KXTWAIN_ERR_FAIL);

    KxTwainDeviceCustomInfo info;
    ASSERT_EQ(KxTwain_GetDSDeviceCustomInfo(ds, &info), 0);
    EXPECT_EQ(info.vid, device["vendor_id"].get<uint32_t>());
    EXPECT_EQ(info.pid, device["product_id"].get<uint32_t>());
    EXPECT_EQ(info.sn, device["serial"].get<std::string>());

    recorder r;
    ASSERT_EQ(KxTwain_EnableDS(ds, 0, window, recorder::event, &r, recorder::image, &r), 0);
    ASSERT_TRUE(r.wait_for_end());
    EXPECT_EQ(KxTwain_DisableDS(ds), 0);
    EXPECT_EQ(KxTwain_CloseDS(ds), 0);

    std::lock_guard<std::mutex> hold(r.lock);
    EXPECT_EQ(r.sequence, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, -2}));
    EXPECT_TRUE(r.on_transfer_thread);
    ASSERT_EQ(r.pages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(r.pages[i] == expected[i])
            << "page " << i << " differs from scanimage's: " << r.pages[i].width << "x" << r.pages[i].height << "x"
            << r.pages[i].channels << " against " << expected[i].width << "x" << expected[i].height << "x"
            << expected[i].channels;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, EachFamily, ::testing::Values("fremo", "brelo", "cindra"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(TwainUser, AClosedSettingsWindowDisablesTheSourceOnce) {
    // No display: the settings window reports itself closed at once, and the
    // source asks to be closed.
    const std::string log = test_root() + "/manager.log";
    std::remove(log.c_str());
    setenv("KX_TWAIN_DSM_LOG", log.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(KxTwain_CreateDS(dsm, 0, &ds), 0);
    ASSERT_EQ(KxTwain_OpenDS(ds), 0);
    recorder r;
    ASSERT_EQ(KxTwain_EnableDS(ds, 1, window, recorder::event, &r, recorder::image, &r), 0);
    const std::string disable = ", 0x1, 0x9, 0x501) = ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (count_of(read_file(log), disable) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string text = read_file(log);
    EXPECT_EQ(count_of(text, "notification 0x102"), 1u) << text;
    EXPECT_EQ(count_of(text, disable), 1u) << text;
    // Disabled: the source can be enabled again.
    ASSERT_EQ(KxTwain_EnableDSUIOnly(ds, window, recorder::event, &r), 0);
    KxTwain_CloseDS(ds);
    unsetenv("KX_TWAIN_DSM_LOG");
    EXPECT_TRUE(r.sequence.empty());
}

// A device fault in the middle of a batch: the pages before it, then the end
// event with the fault's condition code; the source's close request
// disables it.
TEST_F(TwainUser, AFaultEndsTheBurstWithItsConditionAndDisablesTheSource) {
    const struct {
        const char* event;
        TW_UINT16 condition;
    } cases[] = {{"jam", TWCC_PAPERJAM}, {"unplug", TWCC_CHECKDEVICEONLINE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        kxsim::reset();
        nlohmann::json device = fremo_device(4, true);
        device["paper"]["conditions"] = {{{"sheet", 3}, {"event", c.event}}};
        ASSERT_TRUE(kxsim::plug(device));
        ASSERT_EQ(KxTwain_CreateDS(dsm, 0, &ds), 0);
        ASSERT_EQ(KxTwain_OpenDS(ds), 0);
        recorder r;
        ASSERT_EQ(KxTwain_EnableDS(ds, 0, window, recorder::event, &r, recorder::image, &r), 0);
        ASSERT_TRUE(r.wait_for_end());
        {
            std::lock_guard<std::mutex> hold(r.lock);
            // An unplug may take the pages still on the wire with it: at least
            // the start and the end.
            ASSERT_GE(r.sequence.size(), c.condition == TWCC_PAPERJAM ? 3u : 2u);
            EXPECT_EQ(r.sequence.front(), -1);
            EXPECT_EQ(-r.sequence.back(), static_cast<int>(2u | static_cast<uint32_t>(c.condition) << 16));
            if (c.condition == TWCC_PAPERJAM) {
                EXPECT_EQ(r.pages.size(), 4u);
            }
        }
        // The close request disabled the source: it enables again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int enabled = KXTWAIN_ERR_FAIL;
        while (std::chrono::steady_clock::now() < deadline &&
               (enabled = KxTwain_EnableDSUIOnly(ds, window, nullptr, nullptr)) == KXTWAIN_ERR_FAIL) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_NE(enabled, KXTWAIN_ERR_FAIL);
        EXPECT_EQ(KxTwain_CloseDS(ds), 0);
        KxTwain_DestroyDS(ds);
        ds = nullptr;
    }
}

TEST_F(TwainUser, ClosingAnIdleSourceEndsItsThreadAndNoCallbackFollows) {
    ASSERT_EQ(KxTwain_CreateDS(dsm, 0, &ds), 0);
    ASSERT_EQ(KxTwain_OpenDS(ds), 0);
    recorder r;
    EXPECT_EQ(KxTwain_CloseDS(ds), 0);
    EXPECT_EQ(KxTwain_CloseDS(ds), KXTWAIN_ERR_FAIL);
    EXPECT_TRUE(r.sequence.empty());
    // The source itself was closed: it opens again.
    ASSERT_EQ(KxTwain_OpenDS(ds), 0);
    EXPECT_EQ(KxTwain_CloseDS(ds), 0);
    EXPECT_EQ(KxTwain_EnableDS(nullptr, 0, window, nullptr, nullptr, nullptr, nullptr), 3);
}

}  // namespace
