// Tests of the manager, its switches, the queued reports and the synchronous reports against a scripted server.
#include <chrono>
#include <fstream>
#include <thread>

#include "KxVersion.h"
#include "update_server_fixture.h"

namespace kx::version::test {
namespace {

using names = std::vector<std::string>;

// Drives the manager through its C interface and checks two things: the result each call returns
// and the requests the server logged. User, device and crash reports depend on switches the
// manager reads from the server after it is created, so tests that need them on wait for that
// first. Several reports are queued and go out later, which is why the log is read after
// KxVersion_DestroyMgr. Install and uninstall reports return the outcome of their own exchange.
// The log's first entry is the switch request, so reports start at index 1.
const char* switches_on = R"({"code":1,"data":{"collapse_switch":1,"report_switch":1,"device_info_switch":1}})";

class Reports : public UpdateServer {
protected:
    // A manager whose worker has read the server's switches.
    KxVersionMgr manager_with_switches(uint32_t expected_report = 1) {
        KxVersionMgr mgr = nullptr;
        EXPECT_EQ(KxVersion_CreateMgr(&mgr), 0);
        // This only tells that the switch request has reached the server. The manager may not have
        // taken in the reply yet, hence the polling that follows.
        EXPECT_TRUE(wait_for_requests(1));
        KxVersionServerConfig config{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The comma expression sleeps 10 ms and yields true, so the pause happens only when
        // another round is due. After 60 seconds the loop gives up and the manager is returned as
        // it is; the test's own checks then fail.
        do {
            KxVersion_GetServerConfig(mgr, &config);
        } while (config.reportSwitch != expected_report && std::chrono::steady_clock::now() < deadline &&
                 (std::this_thread::sleep_for(std::chrono::milliseconds(10)), true));
        return mgr;
    }
};

TEST_F(Reports, QueuedReportsAreSentInOrderWithTheirRecordsBeforeTheManagerEnds) {
    // Only the crash switch is off, so the refusal of the crash report below can be told apart
    // from the reports that pass.
    reply("/api/ver/setting", R"({"code":1,"data":{"collapse_switch":0,"report_switch":1,"device_info_switch":1}})");
    KxVersionMgr mgr = manager_with_switches();
    KxVersionServerConfig config{};
    ASSERT_EQ(KxVersion_GetServerConfig(mgr, &config), 0);
    EXPECT_EQ(config.collapseSwitch, 0u);
    EXPECT_EQ(config.deviceInfoSwitch, 1u);

    // This call fills "pages" and the next one fills "count"; each sends -1 for the number it does
    // not carry.
    EXPECT_EQ(KxVersion_PostDeviceHistroyCountInfo(mgr, "DS-500", "SN1", "fremo", "1.2", 250), 0);
    EXPECT_EQ(KxVersion_PostDeviceRollerCountInfo(mgr, "DS-500", "SN1", "fremo", "1.2", 12), 0);
    EXPECT_EQ(KxVersion_PostDeviceOpenInfo(mgr, "DS-500", "", "fremo", "1.2"), 1);  // no serial number
    EXPECT_EQ(KxVersion_PostUserLoginInfo(mgr, "Scanner", "Dornell"), 0);
    EXPECT_EQ(KxVersion_PostUserCloseInfo(mgr, "Scanner", "Dornell"), 0);
    EXPECT_EQ(KxVersion_PostDevicePaperJamInfo(mgr, "DS-500", "SN1", "fremo", "1.2"), 0);
    EXPECT_EQ(KxVersion_PostCrashInfo(mgr, "Scanner", "Dornell", "crash", "x", "0x1"), 1);  // switch off
    // Ending the manager sends what is still queued before it returns, so the log is complete from
    // here on.
    EXPECT_EQ(KxVersion_DestroyMgr(mgr), 0);

    const auto log = requests();
    // The switch request and the five accepted reports. The two refused calls, one without a
    // serial number and one with its switch off, add nothing.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].path, "/api/ver/setting");
    EXPECT_EQ(log[0].header("Accept-Language"), "zh-CN,zh;q=0.8");
    EXPECT_EQ(log[0].header("Accept-Encoding"), "gzip, deflate");  // only what is decoded
    const names device = {"name", "sn", "type", "fw", "start", "close", "scan", "clean", "count", "pages", "stuck"};
    EXPECT_EQ(log[1].path, "/api/bhs");
    EXPECT_EQ(log[1].header("Content-Type"), "application/json;charset=UTF-8");
    // Names are compared in order, so a reordered record fails as well as one with a member
    // missing.
    EXPECT_EQ(member_names(log[1].body), device);
    EXPECT_EQ(log[1].body, R"({"name":"DS-500","sn":"SN1","type":"fremo","fw":"1.2","start":0,"close":0,)"
                           R"("scan":0,"clean":0,"count":-1,"pages":250,"stuck":0})");
    EXPECT_NE(log[2].body.find(R"("count":12,"pages":-1)"), std::string::npos);
    const names user = {"mac", "localid", "v", "sys", "cpu", "oem", "app_name", "power_on", "power_off", "login",
                        "logout"};
    EXPECT_EQ(log[3].path, "/api/behaviors");
    EXPECT_EQ(member_names(log[3].body), user);
    // Matching starts at "sys"; the values of the members before it are left out of the check.
    EXPECT_NE(log[3].body.find(R"("sys":"Linux","cpu":"x86_64","oem":"Dornell","app_name":"Scanner",)"
                               R"("power_on":0,"power_off":0,"login":1,"logout":0})"),
              std::string::npos);
    // The records arrive in the order of the calls: login at index 3, close at 4, paper jam at 5.
    EXPECT_NE(log[4].body.find(R"("power_off":1)"), std::string::npos);
    EXPECT_NE(log[5].body.find(R"("stuck":1)"), std::string::npos);
}

// The reply's code is 0, yet its report_switch is honoured: the switches are read whatever the
// code says. A switch the reply does not name stays off.
TEST_F(Reports, SwitchesOfAReplyThatSaysNoStillCount) {
    reply("/api/ver/setting", R"({"code":0,"data":{"report_switch":1}})");
    KxVersionMgr mgr = manager_with_switches();
    EXPECT_EQ(KxVersion_PostUserOpenInfo(mgr, "Scanner", "Dornell"), 0);
    EXPECT_EQ(KxVersion_PostDeviceOpenInfo(mgr, "DS-500", "SN1", "fremo", "1.2"), 1);  // device switch absent: off
    KxVersion_DestroyMgr(mgr);
    // The switch request and the one user report; the refused device report was not sent.
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(Reports, AStalledServerNeitherLetsReportsThroughNorHoldsTheManagersEnd) {
    reply("/api/ver/setting", "{}", R"("stall":40)");
    KxVersionMgr mgr = nullptr;
    ASSERT_EQ(KxVersion_CreateMgr(&mgr), 0);
    ASSERT_TRUE(wait_for_requests(1));
    // The request has arrived but no reply has been read, and until then a report is refused, not
    // held back for later.
    EXPECT_EQ(KxVersion_PostUserOpenInfo(mgr, "Scanner", "Dornell"), 1);  // switches not known yet
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KxVersion_DestroyMgr(mgr), 0);
    // Ending the manager must break off the pending switch request instead of waiting for the
    // stalled reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    // Still only the switch request: the report refused above did not go out at the end.
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(Reports, UnreachableServerKeepsEverySwitchOff) {
    // Done before the manager exists, so that its very first request already fails.
    point_at_closed_port();
    KxVersionMgr mgr = nullptr;
    ASSERT_EQ(KxVersion_CreateMgr(&mgr), 0);
    EXPECT_EQ(KxVersion_PostInstallInfo(mgr, "Scanner", "Dornell", "setup"), 1);
    // The nines prove that the call overwrites all three fields; a field left alone would still
    // hold 9 and fail its check. No waiting is needed, because the switches are off before the
    // failed request as well as after it.
    KxVersionServerConfig config{9, 9, 9};
    EXPECT_EQ(KxVersion_GetServerConfig(mgr, &config), 0);
    EXPECT_EQ(config.collapseSwitch, 0u);
    EXPECT_EQ(config.reportSwitch, 0u);
    EXPECT_EQ(config.deviceInfoSwitch, 0u);
    EXPECT_EQ(KxVersion_PostUserOpenInfo(mgr, "Scanner", "Dornell"), 1);
    EXPECT_EQ(KxVersion_PostDeviceOpenInfo(mgr, "DS-500", "SN1", "fremo", "1.2"), 1);
    EXPECT_EQ(KxVersion_PostCrashInfo(mgr, "Scanner", "Dornell", "crash", "x", "0x1"), 1);
    EXPECT_EQ(KxVersion_DestroyMgr(mgr), 0);
    EXPECT_EQ(KxVersion_GetServerConfig(nullptr, &config), 3);
    EXPECT_EQ(KxVersion_GetServerConfig(nullptr, nullptr), 3);
    EXPECT_EQ(KxVersion_PostUserOpenInfo(nullptr, "a", "b"), 3);
}

// The reply's "code" alone decides: only the number 1 is success, whatever
// the HTTP status, and a reply arriving in pieces reads as one.
TEST_F(Reports, OnlyTheNumberOneIsSuccess) {
    // Each row is a reply body, extra settings for how the server sends it, and the result
    // expected. The string "1" fails where the number 1 passes, and status 500 with code 1 still
    // passes.
    const struct {
        const char* body;
        const char* plan;
        int result;
    } cases[] = {
        {R"({"code":1})", "", 0},
        {R"({"code":"1"})", "", 1},
        {R"({"code":2})", "", 1},
        {R"({"msg":"ok"})", "", 1},
        {"not json", "", 1},
        {"", "", 1},
        {R"({"code":1})", R"("status":500)", 0},
        {R"({"msg":"a reply in pieces","code":1})", R"("chunks":4)", 0},
    };
    // Created without waiting for switches: an install report takes its result from its own reply.
    KxVersionMgr mgr = nullptr;
    ASSERT_EQ(KxVersion_CreateMgr(&mgr), 0);
    for (const auto& c : cases) {
        reply("/api/recode", c.body, c.plan);
        EXPECT_EQ(KxVersion_PostInstallInfo(mgr, "Scanner", "Dornell", "setup"), c.result) << c.body << c.plan;
    }
    // From here on there is no reply to read, which gives 1 just as a refusing reply does.
    point_at_closed_port();
    EXPECT_EQ(KxVersion_PostUninstallInfo(mgr, "Scanner", "Dornell", "setup"), 1);
    KxVersion_DestroyMgr(mgr);
}

TEST_F(Reports, FeedbackAndCrashRecords) {
    reply("/api/ver/setting", switches_on);
    // The address in this reply must come back as "crash_data" in the crash record sent after the
    // upload.
    reply("/api/coollapse/upload", R"({"code":1,"data":{"url":"http://files/d1"}})");
    KxVersionMgr mgr = manager_with_switches();
    EXPECT_EQ(KxVersion_PostUserFeedback(mgr, "Scanner", "Dornell", "feedback", "works well", "me@example"), 0);
    const auto dump = dir / "crash.dmp";
    std::ofstream(dump) << "dump bytes";
    EXPECT_EQ(KxVersion_PostCrashInfo(mgr, "Scanner", "Dornell", "crash", dump.c_str(), "0x00000000deadbeef"), 0);
    // A dump that cannot be read fails before anything is sent, so neither an upload nor a record
    // of it appears in the log.
    EXPECT_EQ(KxVersion_PostCrashInfo(mgr, "Scanner", "Dornell", "crash", (dir / "missing").c_str(), "0x1"), 1);
    KxVersion_DestroyMgr(mgr);

    const auto log = requests();
    // The switch request, the feedback, the dump upload and the crash record.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(member_names(log[1].body),
              (names{"type", "mac", "localid", "v", "desc", "sys", "cpu", "oem", "app", "contact", "content"}));
    EXPECT_NE(log[1].body.find(R"("type":4,)"), std::string::npos);
    EXPECT_EQ(log[2].path, "/api/coollapse/upload");
    ASSERT_EQ(log[2].parts.size(), 2u);
    EXPECT_EQ(log[2].parts[0], (std::pair<std::string, std::string>{"file", "dump bytes"}));
    // Only the last part of the dump's path is sent as the file name, not the folder it lies in.
    EXPECT_EQ(log[2].part_files[0], "crash.dmp");
    EXPECT_EQ(log[2].parts[1], (std::pair<std::string, std::string>{"submit", "Submit"}));
    EXPECT_EQ(member_names(log[3].body),
              (names{"type", "mac", "localid", "v", "desc", "sys", "cpu", "oem", "app", "crashaddress", "crash_data"}));
    // The fault address travels as the text it was given, with its leading zeros.
    EXPECT_NE(log[3].body.find(R"("crashaddress":"0x00000000deadbeef","crash_data":"http://files/d1")"),
              std::string::npos);
}

}  // namespace
}  // namespace kx::version::test
