// The driver's own parameter names, the administrator login that guards the
// log exports, the io-control codes the manager keeps and the about block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "edition.h"
#include "event_recorder.h"
#include "platform/driver_config.h"
#include "scanner_creators.h"
#include "sim_devices.h"
#include "test_scanner.h"

namespace {

// The name the driver gives to the first device plugged from loopback_entry; open_device opens by
// it.
const char* const product = "Dornell DS-500";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// strncpy fills the rest of a field with zeros, but writes no NUL when the text takes up the whole
// field.
login_info login_of(const char* user, const char* pwd) {
  login_info info{};
  strncpy(info.user, user, sizeof info.user);
  strncpy(info.pwd, pwd, sizeof info.pwd);
  return info;
}

// Passes a length of 0 and drops whatever comes back in it, so it suits the names whose length the
// test does not check. Without a handle the call addresses the driver itself rather than a
// scanner.
int set(const char* name, void* data, kx_scanner* h = nullptr) {
  int len = 0;
  return kx_scanner_set_parameter(h, name, data, &len);
}

class device_info_test : public ::testing::Test {
 protected:
  // The emulator, the creator override and fresh device texts are in place before the driver
  // starts, so no device can be met with the settings of an earlier test. The texts are shared by
  // all test objects and changed by some tests, so they are set anew each time.
  void SetUp() override {
    use_emulator();
    set_scanner_creator_override(&test_scanner::create);
    test_scanner::texts() = test_scanner::device_texts();
    event_recorder::instance().clear();
    ASSERT_EQ(kx_scanner_initialize(&event_recorder::callback), 0);
    root_ = getenv("KX_TEST_ROOT");
  }
  void TearDown() override {
    // The order matters: the open object goes first, while the driver still runs, then the driver,
    // and the override and the emulator they rely on last.
    if (handle_) kx_scanner_close(handle_, true);
    kx_scanner_uninitialize();
    set_scanner_creator_override(nullptr);
    kxsim::reset();
  }
  // An open test object on an emulated device.
  kx_scanner* open_device() {
    auto& events = event_recorder::instance();
    // Arrivals are counted before plugging, so the wait is for this device and not satisfied by an
    // earlier one.
    size_t before = events.events(SCANNER_EVENT_DEVICE_ARRIVED).size();
    if (!kxsim::plug(loopback_entry("a", 1))) return nullptr;
    if (!events.wait_for(SCANNER_EVENT_DEVICE_ARRIVED, before + 1, std::chrono::seconds(30)))
      return nullptr;
    EXPECT_EQ(kx_scanner_open(&handle_, product), 0);
    return handle_;
  }
  // Asks the driver to write a log to a file and returns the file's content. The status stays in
  // last_status_, because an empty result alone does not tell a refusal from an empty log.
  std::string export_log(const char* name) {
    const std::string path = root_ + "/" + name + ".out";
    // For this kind of name the data buffer carries the target path in, and the length counts its
    // NUL: with a root of "/t", "drv-log" gives "/t/drv-log.out" and a length of 15.
    std::vector<char> p(path.begin(), path.end());
    p.push_back('\0');
    int len = static_cast<int>(p.size());
    last_status_ = kx_scanner_get_parameter(handle_, name, p.data(), &len, nullptr);
    // After a failure the file is not read, since one from an earlier export may still lie at the
    // same path.
    return last_status_ == 0 ? read_file(path) : std::string();
  }
  kx_scanner* handle_ = nullptr;
  std::string root_;
  int last_status_ = 0;
};

// Every text follows one length rule: too little room, or no buffer, gives the size needed with
// the NUL, while success gives the size without it. For "drv-ver", 16 characters long, a length of
// 16 is refused and becomes 17; with enough room it comes back as 16.
TEST_F(device_info_test, information_texts) {
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"drv-ver", "4.51.20100.23249"},
      {"company", kx::edition::maker_name},
      {"copyright", kx::edition::rights_notice},
      {"co-url", kx::edition::maker_web(kx::edition::code_page_chinese).url},
      {"co-tel", kx::edition::maker_telephone},
      {"co-addr", kx::edition::maker_address},
      {"co-gps", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int size = static_cast<int>(row.text.size());
    int len = size;  // no room for the NUL
    // The spare bytes filled with 'x' show whether the driver writes beyond the NUL.
    std::vector<char> data(size + 8, 'x');
    EXPECT_EQ(kx_scanner_get_parameter(nullptr, row.name, data.data(), &len, nullptr),
              SCANNER_ERR_INSUFFICIENT_MEMORY);
    EXPECT_EQ(len, size + 1);
    // The length is ample here, so the missing buffer alone causes the refusal.
    len = 100;
    EXPECT_EQ(kx_scanner_get_parameter(nullptr, row.name, nullptr, &len, nullptr),
              SCANNER_ERR_INSUFFICIENT_MEMORY);
    EXPECT_EQ(len, size + 1);
    EXPECT_EQ(kx_scanner_get_parameter(nullptr, row.name, data.data(), &len, nullptr), 0);
    EXPECT_EQ(len, size);
    EXPECT_EQ(std::string(data.data()), row.text);
    // The NUL sits at index size; the byte after it must be untouched.
    EXPECT_EQ(data[size + 1], 'x');
    // These texts can be read but not set.
    EXPECT_EQ(set(row.name, data.data()), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  }
  // Names that cannot be read, even with room to spare. The refusal differs from the one below,
  // where the name is valid but no scanner was given.
  for (const char* name : {"login", "logout", "trans-img-fmt", "free-buf"}) {
    int len = 64;
    char data[64];
    EXPECT_EQ(kx_scanner_get_parameter(nullptr, name, data, &len, nullptr),
              SCANNER_ERR_DEVICE_NOT_SUPPORT)
        << name;
  }
  EXPECT_EQ(kx_scanner_get_parameter(nullptr, "drv-ver", nullptr, nullptr, nullptr),
            SCANNER_ERR_INVALID_PARAMETER);
  // Names that need a scanner object, without one.
  int len = 64;
  char data[64];
  for (const char* name : {"dev-sn", "custom-gamma", "roller-life", "resolution"})
    EXPECT_EQ(kx_scanner_get_parameter(nullptr, name, data, &len, nullptr),
              SCANNER_ERR_INVALID_PARAMETER)
        << name;
  // A small number in place of a name pointer must be refused before it is followed as a string,
  // which would crash.
  EXPECT_EQ(kx_scanner_get_parameter(nullptr, reinterpret_cast<const char*>(3), data, &len, nullptr),
            SCANNER_ERR_INVALID_PARAMETER);
}

// Follows one session through its states: none, wrong user, administrator, failed logout, logout.
// Setting "login" returns 0 for any well-formed block, so a wrong user shows up later, when a
// guarded name is used.
TEST_F(device_info_test, login_guards_the_driver_log) {
  const login_info admin = login_of(kx::edition::admin_user_name, "pelbrink");
  login_info other_user = admin;
  other_user.user[0] = 'x';
  EXPECT_TRUE(export_log("drv-log").empty());
  EXPECT_EQ(last_status_, SCANNER_ERR_ACCESS_DENIED);
  EXPECT_EQ(set("drv-log", nullptr), SCANNER_ERR_ACCESS_DENIED);
  // Accepted although the user name is wrong; the export that follows is what gets denied.
  EXPECT_EQ(set("login", const_cast<login_info*>(&other_user)), 0);
  export_log("drv-log");
  EXPECT_EQ(last_status_, SCANNER_ERR_ACCESS_DENIED);

  EXPECT_EQ(set("login", const_cast<login_info*>(&admin)), 0);
  const std::string copy = export_log("drv-log");
  EXPECT_EQ(last_status_, 0);
  // Looks for a line the driver logs itself, which shows that the exported file is the driver's
  // log and not just an empty file.
  EXPECT_NE(copy.find("async image transferring is"), std::string::npos);

  login_info wrong = admin;
  // Changes just the case of the first letter, so the password compare has to respect case.
  wrong.pwd[0] = 'P';
  EXPECT_EQ(set("logout", &wrong), SCANNER_ERR_ACCESS_DENIED);
  export_log("drv-log");
  EXPECT_EQ(last_status_, 0) << "a failed logout keeps the login";
  EXPECT_EQ(set("drv-log", nullptr), 0);
  EXPECT_EQ(set("logout", const_cast<login_info*>(&admin)), 0);
  export_log("drv-log");
  EXPECT_EQ(last_status_, SCANNER_ERR_ACCESS_DENIED);
  EXPECT_EQ(set("login", nullptr), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(set("logout", nullptr), SCANNER_ERR_INVALID_PARAMETER);

  // Empty texts end the session in force without knowing its password.
  EXPECT_EQ(set("login", const_cast<login_info*>(&admin)), 0);
  const login_info empty = login_of("", "");
  EXPECT_EQ(set("logout", const_cast<login_info*>(&empty)), 0);
  export_log("drv-log");
  EXPECT_EQ(last_status_, SCANNER_ERR_ACCESS_DENIED);

  // Fields without their NUL are read as at most 32 bytes.
  login_info full;
  // Neither field has a terminator. Reading them as plain C strings would run past the end of the
  // block; login and logout must still see the same text in both calls.
  memset(&full, 'a', sizeof full);
  EXPECT_EQ(set("login", &full), 0);
  EXPECT_EQ(set("logout", &full), 0);
}

// A password hash in the configuration file replaces the built-in one. The driver is restarted
// after the file is changed, because the new hash is expected to hold from the next initialisation
// on.
TEST_F(device_info_test, administrator_password_hash_from_the_configuration) {
  kx_scanner_uninitialize();
  ASSERT_EQ(kx_scanner_initialize(nullptr), 0);
  const std::string cfg = config_file();
  ASSERT_FALSE(cfg.empty());
  // The folder may not exist yet. A missing file reads as an empty text, so the restore below then
  // leaves an empty file.
  std::filesystem::create_directories(std::filesystem::path(cfg).parent_path());
  const std::string original = read_file(cfg);
  // Puts the old configuration back from a destructor, so it also happens when a failed ASSERT
  // leaves the test early. Otherwise later tests would run with the changed password.
  struct restore {
    std::string path, text;
    ~restore() { std::ofstream(path, std::ios::trunc) << text; }
  } put_back{cfg, original};
  {
    // Appends, to keep the existing settings, and begins with a newline in case the last line has
    // none. The closing brace closes the file, so its content is on disk before the driver starts
    // again.
    std::ofstream out(cfg, std::ios::app);
    out << "\n[login]\nadmin_password_hash=" << kx::edition::hash_password("other-word") << "\n";
  }
  kx_scanner_uninitialize();
  ASSERT_EQ(kx_scanner_initialize(nullptr), 0);
  login_info admin = login_of(kx::edition::admin_user_name, "pelbrink");
  // The built-in password still gets a 0 from "login", but the guarded name stays closed to it.
  EXPECT_EQ(set("login", &admin), 0);
  EXPECT_EQ(set("drv-log", nullptr), SCANNER_ERR_ACCESS_DENIED);
  admin = login_of(kx::edition::admin_user_name, "other-word");
  EXPECT_EQ(set("login", &admin), 0);
  EXPECT_EQ(set("drv-log", nullptr), 0);
  // The clear word is nowhere in the log.
  kx_scanner_uninitialize();
  ASSERT_EQ(kx_scanner_initialize(nullptr), 0);
  EXPECT_EQ(set("login", &admin), 0);
  // The login just before is the call that could have logged the word, so the log is exported
  // after it.
  EXPECT_EQ(export_log("drv-log").find("other-word"), std::string::npos);
}

TEST_F(device_info_test, driver_log_path_by_io_control) {
  // The length here is not the size of the buffer: 1 is accepted although a whole path is written,
  // and 0 is refused. The caller's buffer has to hold the path by itself.
  unsigned one = 1;
  EXPECT_EQ(kx_scanner_control(nullptr, IO_CTRL_CODE_GET_DEVICE_LOG, nullptr, &one),
            SCANNER_ERR_INVALID_PARAMETER);
  char path[260];
  EXPECT_EQ(kx_scanner_control(nullptr, IO_CTRL_CODE_GET_DEVICE_LOG, path, &one), 0);
  EXPECT_TRUE(file_exists(path)) << path;
  EXPECT_NE(read_file(path).find("async image transferring is"), std::string::npos);
  unsigned zero = 0;
  EXPECT_EQ(kx_scanner_control(nullptr, IO_CTRL_CODE_GET_DEVICE_LOG, path, &zero),
            SCANNER_ERR_INVALID_PARAMETER);
}

// The about block is one piece of memory: the fixed head with its item table, then the texts and
// the icon that the head points to. The caller asks for the size, provides the buffer, and every
// pointer in the result must lead back into it.
TEST_F(device_info_test, about_block_without_a_device) {
  unsigned len = 0;
  EXPECT_EQ(kx_scanner_control(nullptr, IO_CTRL_CODE_GET_ABOUT_INFO, nullptr, &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  const unsigned size = len;
  // Strictly greater, because the texts need room besides the head and the icon.
  ASSERT_GT(size, sizeof(about_info) + kx::edition::application_icon().size());
  std::vector<char> buf(size + 16, '\x55');
  // One byte short must be refused whole, with the full size reported again; the next call then
  // uses that size.
  len = size - 1;
  EXPECT_EQ(kx_scanner_control(nullptr, IO_CTRL_CODE_GET_ABOUT_INFO, buf.data(), &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, size);
  ASSERT_EQ(kx_scanner_control(nullptr, IO_CTRL_CODE_GET_ABOUT_INFO, buf.data(), &len), 0);
  EXPECT_EQ(buf[size], '\x55');

  // The head is copied out because a char buffer promises no alignment for it. Its pointers still
  // lead into buf, which must stay alive and unmoved.
  about_info head;
  memcpy(&head, buf.data(), sizeof head);
  // True when n bytes from p lie behind the head and within the block. The callers add 1 to a
  // text's length so that its NUL is covered too.
  auto inside = [&](const char* p, size_t n) {
    return p >= buf.data() + sizeof(about_info) && p + n <= buf.data() + size;
  };
  ASSERT_TRUE(inside(head.title, strlen(head.title) + 1));
  ASSERT_TRUE(inside(head.version, strlen(head.version) + 1));
  ASSERT_TRUE(inside(head.notice, strlen(head.notice) + 1));
  ASSERT_TRUE(inside(head.icon, head.icon_size));
  EXPECT_STREQ(head.title, kx::edition::product_name);
  EXPECT_STREQ(head.version, "4.51.20100.23249");
  EXPECT_STREQ(head.notice, kx::edition::rights_notice);
  const auto& icon = kx::edition::application_icon();
  ASSERT_EQ(head.icon_size, icon.size());
  EXPECT_EQ(memcmp(head.icon, icon.data(), icon.size()), 0);

  // The order is part of the check. The first four rows describe the maker; the other five need a
  // device and say that none is connected.
  const std::pair<std::string, std::string> expected[] = {
      {"制造商/开发商", kx::edition::maker_name},
      {"公司网址", kx::edition::maker_web(kx::edition::code_page_chinese).text},
      {"联系电话", kx::edition::maker_telephone},
      {"地址", kx::edition::maker_address},
      {"固件版本", "未连接设备"},
      {"序列号", "未连接设备"},
      {"设备IP", "未连接设备"},
      {"滚轴张数", "未连接设备"},
      {"历史张数", "未连接设备"},
  };
  size_t i = 0;
  for (; i < std::size(expected); ++i) {
    const about_info_item item = head.items[i];  // packed: copied, never referenced
    ASSERT_TRUE(item.name && item.value) << i;
    ASSERT_TRUE(inside(item.name, strlen(item.name) + 1));
    ASSERT_TRUE(inside(item.value, strlen(item.value) + 1));
    EXPECT_EQ(item.name, expected[i].first);
    EXPECT_EQ(item.value, expected[i].second);
    // The web site is the one row that carries a link.
    if (i == 1) {
      ASSERT_TRUE(item.url && inside(item.url, strlen(item.url) + 1));
      EXPECT_STREQ(item.url, kx::edition::maker_web(kx::edition::code_page_chinese).url);
    } else {
      EXPECT_EQ(item.url, nullptr);
    }
  }
  // An item with all three pointers null ends the table, which is how about_items finds its end.
  const about_info_item end = head.items[i];
  EXPECT_EQ(end.name, nullptr);
  EXPECT_EQ(end.value, nullptr);
  EXPECT_EQ(end.url, nullptr);

  // The icon is a real ICO file.
  const std::string ico = root_ + "/about.ico";
  {
    std::ofstream out(ico, std::ios::binary);
    out.write(head.icon, head.icon_size);
  }
  // Error output is joined in, so a failing tool shows its message in the compare below. The
  // format has no newline, so the answer can be compared exactly.
  FILE* identify = popen(("identify -format '%m %w %h' " + ico + " 2>&1").c_str(), "r");
  ASSERT_NE(identify, nullptr);
  char answer[128] = {};
  fgets(answer, sizeof answer, identify);
  pclose(identify);
  EXPECT_STREQ(answer, "ICO 32 32");
}

// Asks for the size, fetches the block and copies names and values into strings, since the block
// is freed on return. A failed fetch gives an empty list.
std::vector<std::pair<std::string, std::string>> about_items(kx_scanner* h) {
  unsigned len = 0;
  kx_scanner_control(h, IO_CTRL_CODE_GET_ABOUT_INFO, nullptr, &len);
  std::vector<char> buf(len);
  std::vector<std::pair<std::string, std::string>> items;
  if (kx_scanner_control(h, IO_CTRL_CODE_GET_ABOUT_INFO, buf.data(), &len) != 0) return items;
  about_info head;
  memcpy(&head, buf.data(), sizeof head);
  // Stops at the end entry or, if the table is full, at its last slot.
  for (size_t i = 0; i < std::size(head.items); ++i) {
    const about_info_item item = head.items[i];
    if (!item.name) break;
    items.emplace_back(item.name, item.value);
  }
  return items;
}

// Reads the block twice from one open device, first with failing or odd answers and then with good
// ones. A failed counter keeps its row and shows the error's text, while a row with nothing useful
// to show, such as the short IP, is left out.
TEST_F(device_info_test, about_block_of_a_device) {
  kx_scanner* h = open_device();
  ASSERT_NE(h, nullptr);
  auto& t = test_scanner::texts();
  t.ip = "10.0.0.8";  // 8 characters: left out
  t.roller_status = SCANNER_ERR_IO;
  t.roller = -1;  // 0xFFFFFFFF: no answer from the device
  t.scanned_status = SCANNER_ERR_DEVICE_NOT_SUPPORT;
  using items = std::vector<std::pair<std::string, std::string>>;
  items got = about_items(h);
  // Skips the four maker rows, which do not depend on the device.
  items tail(got.begin() + 4, got.end());
  EXPECT_EQ(tail, (items{{"固件版本", "FW-1.0"},
                         {"序列号", "SN0001"},
                         {"滚轴张数", "与设备通信失败"},
                         {"历史张数", "设备不支持"}}));

  // This one has 12 characters and gets its row, unlike the one with 8 above.
  t.ip = "192.168.1.10";
  t.serial.clear();  // empty: replaced by the communication failure
  t.vendor_serial = "DS-500-X";
  t.boot_time = "2026-01-02 03:04";
  t.roller_status = 0;
  t.roller = 77;
  t.scanned_status = 0;
  got = about_items(h);
  tail.assign(got.begin() + 4, got.end());
  // The model and first start rows appear now that their texts are set, so positions after the
  // serial number are not fixed.
  EXPECT_EQ(tail, (items{{"固件版本", "FW-1.0"},
                         {"序列号", "与设备通信失败"},
                         {"设备IP", "192.168.1.10"},
                         {"设备型号", "DS-500-X"},
                         {"设备初始开机时间", "2026-01-02 03:04"},
                         {"滚轴张数", "77"},
                         {"历史张数", "345"}}));
}

// Parameter names that end up as io-control codes on the scanner object. The test object records
// each code it receives, and the list is compared once at the end, in call order.
TEST_F(device_info_test, names_passed_to_the_device) {
  kx_scanner* h = open_device();
  ASSERT_NE(h, nullptr);
  // The cast holds because the creator override makes each scanner a test_scanner.
  auto* object = static_cast<test_scanner*>(h);

  // Two bytes are too few for the 32-bit value, so the length comes back as 4 and serves the next
  // call.
  int len = 2;
  int32_t life = 0;
  EXPECT_EQ(kx_scanner_get_parameter(h, "roller-life", &life, &len, nullptr),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(kx_scanner_get_parameter(h, "roller-life", &life, &len, nullptr), 0);
  EXPECT_EQ(life, kx_scanner::default_roller_life);

  std::vector<uint8_t> gamma(kx_scanner::custom_gamma_size);
  len = static_cast<int>(gamma.size());
  EXPECT_EQ(kx_scanner_get_parameter(h, "custom-gamma", gamma.data(), &len, nullptr), 0);
  EXPECT_EQ(kx_scanner_set_parameter(h, "custom-gamma", gamma.data(), &len), 0);
  // Refused before it reaches the object: the roller code is in the list below once, for the call
  // made after the login.
  EXPECT_EQ(set("roll-cnt", nullptr, h), SCANNER_ERR_ACCESS_DENIED);
  login_info admin = login_of(kx::edition::admin_user_name, "pelbrink");
  EXPECT_EQ(set("login", &admin), 0);
  EXPECT_EQ(set("roll-cnt", nullptr, h), 0);
  void* buffer = nullptr;
  EXPECT_EQ(set("free-buf", &buffer, h), 0);
  // "roller-life" is not in the list, so it was answered without an io-control call.
  EXPECT_EQ(object->io_codes(),
            (std::vector<unsigned>{IO_CTRL_CODE_GET_CUSTOM_GAMMA, IO_CTRL_CODE_SET_CUSTOM_GAMMA,
                                   IO_CTRL_CODE_SET_ROLLER_NUM, IO_CTRL_CODE_FREE_BUFFER}));

  // The device log: a temporary file copied to the caller's path, then gone.
  const std::string temporary = root_ + "/device-log.tmp";
  { std::ofstream(temporary) << "device log line\n"; }
  test_scanner::texts().device_log_file = temporary;
  EXPECT_EQ(export_log("devs-log"), "device log line\n");
  EXPECT_FALSE(file_exists(temporary));
  // Still logged in here, so this refusal is about the name and not about access.
  EXPECT_EQ(set("devs-log", nullptr, h), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(set("logout", &admin), 0);
  export_log("devs-log");
  EXPECT_EQ(last_status_, SCANNER_ERR_ACCESS_DENIED);
}

}  // namespace
