// Tests of version lists, version comparison and package download against a scripted server.
#include <fstream>
#include <sstream>

#include "KxVersion.h"
#include "update_server_fixture.h"

namespace kx::version::test {
namespace {

// Exercises the list, compare and download calls of the C interface, each test against replies
// scripted for it. The fixture creates one manager per test and destroys it afterwards, and the
// tests pass that manager to the calls that need one. List tests check the parsed entries as well
// as the request paths the server logged. Download tests work inside the fixture's folder and look
// at the files left there, since a failed download is judged by what remains as much as by its
// result.
class Lists : public UpdateServer {
protected:
    // The base class is set up first and torn down last, so the manager lives wholly within the
    // server's lifetime.
    void SetUp() override {
        UpdateServer::SetUp();
        ASSERT_EQ(KxVersion_CreateMgr(&mgr), 0);
    }
    void TearDown() override {
        KxVersion_DestroyMgr(mgr);
        UpdateServer::TearDown();
    }
    KxVersionMgr mgr = nullptr;
};

TEST_F(Lists, AVersionListKeepsTheServersOrderAndItsTextFields) {
    // Several pieces: a reply split inside a number or a URL must not change it.
    reply("/api/ver",
          R"({"code":1,"data":[{"v":"4.51.2","desc":"new","bug":"fixes","full":"http://h/p.zip","size":"123456789012","md5":"abc"},)"
          R"({"v":"4.51.1","size":77},{"desc":"no version"}]})",
          R"("chunks":7)");
    KxVersionInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(KxVersion_GetVersionList(mgr, "Scanner", "A&B", &list, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0].version, "4.51.2");
    EXPECT_STREQ(list[0].url, "http://h/p.zip");
    // The value is larger than 32 bits can hold, so a size cut to an int on the way would show
    // here.
    EXPECT_EQ(list[0].size, 123456789012u);
    EXPECT_STREQ(list[0].md5, "abc");
    EXPECT_EQ(list[1].size, 0u);  // a number where text is expected is ignored
    EXPECT_STREQ(list[1].bug, "");
    EXPECT_STREQ(list[2].version, "");
    EXPECT_EQ(KxVersion_ReleaseVersionList(list, count), 0);

    // The same two variables are filled again; the first list was released just above, so nothing
    // is lost by overwriting the pointer.
    ASSERT_EQ(KxVersion_GetDriverVersionList(mgr, "DS 500&x=1", &list, &count), 0);
    KxVersion_ReleaseVersionList(list, count);
    std::vector<std::string> lists;
    for (const auto& r : requests()) {
        // The question mark in the prefix is what keeps "/api/ver/setting" out of the comparison.
        if (r.path.rfind("/api/ver?", 0) == 0) {  // the manager's switch request runs beside these
            lists.push_back(r.path);
        }
    }
    // Unescaped, the "&" in "A&B" or "500&x=1" would start a new parameter, so the exact text of
    // both queries is compared.
    EXPECT_EQ(lists, (std::vector<std::string>{"/api/ver?app=Scanner&oem=A%26B&cpu=x86_64&sys=Linux",
                                               "/api/ver?app=Driver&dev_type=DS%20500%26x%3D1"}));
}

TEST_F(Lists, AnEmptyOrRefusedListLeavesTheCallersFieldsAlone) {
    // An address that no allocation returns: it is only compared, and shows whether a failing call
    // wrote to the caller's pointer.
    KxVersionInfo* list = reinterpret_cast<KxVersionInfo*>(0x1);
    int count = -7;
    // Three ways to get no list: success with an empty array, a refusing code that still carries
    // an entry, and text that is not JSON. All of them give 1.
    for (const char* body : {R"({"code":1,"data":[]})", R"({"code":2,"data":[{"v":"1"}]})", "oops"}) {
        reply("/api/ver", body);
        EXPECT_EQ(KxVersion_GetVersionList(mgr, "Scanner", "Dornell", &list, &count), 1) << body;
        EXPECT_EQ(list, reinterpret_cast<KxVersionInfo*>(0x1));
        EXPECT_EQ(count, -7);
    }
    EXPECT_EQ(KxVersion_GetVersionList(nullptr, "Scanner", "Dornell", &list, &count), 3);
    // A count of 0 is turned down before the list is touched; otherwise the made-up pointer would
    // be freed.
    EXPECT_EQ(KxVersion_ReleaseVersionList(list, 0), 3);
}

// Parts compare by value, so 10 is above 9 although its text sorts lower. When the shared parts
// are equal, the text with fewer parts is lower: "4.51" is below "4.51.0". An empty part counts as
// 0, which makes "1..2" equal to "1.0.2".
TEST(VersionCompare, PartsCompareAsNumbers) {
    const struct {
        const char *a, *b;
        int result;
    } cases[] = {
        {"4.51.20100.23249", "4.51.20100.23250", -1}, {"4.51", "4.51.0", -1}, {"4.51.10", "4.51.9", 1},
        {"4.51.2", "4.51.2", 0}, {"1..2", "1.0.2", 0}, {" 7x", "7", 0}, {"", "0", 0}, {"-1", "0", -1},
    };
    for (const auto& c : cases) {
        // 9 is no possible outcome, so a call that returned 0 without writing a result would fail
        // the next check.
        int result = 9;
        ASSERT_EQ(KxVersion_CompareVersion(c.a, c.b, &result), 0);
        EXPECT_EQ(result, c.result) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(KxVersion_CompareVersion("1", "2", nullptr), 3);
}

int abort_at_once(uint64_t, uint64_t, void*) { return 1; }

TEST_F(Lists, DownloadsWriteTheBodyAndRefuseWhatIsNotTheWeb) {
    scenario(R"({"files":{"pkg.bin":{"base64":"UEsDBHBhY2thZ2U=","no_length":true}}})");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/pkg/pkg.bin";
    const auto file = dir / "pkg.bin";
    ASSERT_EQ(KxVersion_HttpDownload(mgr, url.c_str(), file.c_str(), nullptr, nullptr), 0);
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    // The hex escape ends at "p", which is no hex digit; a letter from a to f in that place would
    // be read as part of it.
    EXPECT_EQ(got.str(), "PK\x03\x04package");

    std::ofstream(dir / "secret") << "local file";
    const std::string local = "file://" + (dir / "secret").string();
    EXPECT_EQ(KxVersion_HttpDownload(mgr, local.c_str(), (dir / "copy").c_str(), nullptr, nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "copy"));
    // The folder "no/such" does not exist, so the partial file cannot be created and the result is
    // 4, before any transfer.
    EXPECT_EQ(KxVersion_HttpDownload(mgr, url.c_str(), (dir / "no" / "such" / "f").c_str(), nullptr, nullptr), 4);
    EXPECT_EQ(KxVersion_HttpDownload(mgr, url.c_str(), (dir / "stopped").c_str(), abort_at_once, nullptr), 1);
    EXPECT_EQ(KxVersion_HttpDownload(nullptr, url.c_str(), file.c_str(), nullptr, nullptr), 3);
}

// Lets counts up to 4 pass. The 11-byte package goes beyond that, at the latest with its last
// piece.
int stop_beyond_four(uint64_t, uint64_t now, void*) { return now > 4 ? 1 : 0; }

TEST_F(Lists, ADownloadIsANewFileOnlyWhenWholeAndNeverAnErrorPage) {
    scenario(R"({"files":{"pkg.bin":{"base64":"UEsDBHBhY2thZ2U="}}})");
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/pkg/";
    // A link where the file goes is replaced, its target left alone.
    std::ofstream(dir / "target") << "keep";
    std::filesystem::create_symlink(dir / "target", dir / "linked");
    // The final rename acts on the name "linked" itself, so the link gives way to a regular file
    // and "target" is not written through.
    ASSERT_EQ(KxVersion_HttpDownload(mgr, (base + "pkg.bin").c_str(), (dir / "linked").c_str(), nullptr, nullptr), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "linked"));
    EXPECT_EQ(std::filesystem::file_size(dir / "linked"), 11u);
    std::stringstream kept;
    kept << std::ifstream(dir / "target").rdbuf();
    EXPECT_EQ(kept.str(), "keep");

    // A 404 page fails and leaves nothing; so does a callback's limit, at once.
    EXPECT_EQ(KxVersion_HttpDownload(mgr, (base + "missing").c_str(), (dir / "404").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(KxVersion_HttpDownload(mgr, (base + "pkg.bin").c_str(), (dir / "big").c_str(), stop_beyond_four,
                                     nullptr),
              1);
    // The whole folder is searched because a partial file carries a random ending and cannot be
    // looked up by name.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("404") == std::string::npos && name.find("big") == std::string::npos &&
                    name.find(".part") == std::string::npos)
            << name << " left behind";
    }
}

}  // namespace
}  // namespace kx::version::test
