// Over each emulated model family the edition's device id reaches (the
// Fremo group: Galtu, Fremo and Eskel firmware): the capabilities the source
// registers and their current values follow the options the driver describes,
// as scanimage lists them for the same device.
#include <regex>

#include "container_reader.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

// scanimage is not instrumented: in a sanitizer build the runtime goes first.
std::string sanitizer_preload() {
#ifdef KX_SANITIZER_RUNTIME
  return " LD_PRELOAD='" KX_SANITIZER_RUNTIME "' ASAN_OPTIONS=detect_leaks=0";
#else
  return "";
#endif
}

std::string scanimage_options(const nlohmann::json& device) {
  const std::string folder = test_root() + "/scanimage-" + device["model"].get<std::string>() + "/";
  if (system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "sane.d'").c_str()) != 0) return {};
  write_file(folder + "sane.d/dll.conf", "rysane\n");
  write_file(folder + "scenario.json", nlohmann::json{{"devices", {device}}}.dump());
  std::string out;
  FILE* p = popen(("cd '" + folder + "' && env SANE_CONFIG_DIR='" + folder + "sane.d' LD_LIBRARY_PATH='" +
                   program_folder() + "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder +
                   "scenario.json' KX_TIME_SCALE=0.05" + sanitizer_preload() + " timeout 120 scanimage -d rysane -A 2>&1")
                      .c_str(),
                  "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

class Families : public ::testing::TestWithParam<int> {};

TEST_P(Families, RegisteredCapabilitiesFollowTheDriversOptions) {
  const char* firmware[] = {"GT303C0601DN00000001", "FM303C0601DN00000001", "EK303C0601DN00000001"};
  nlohmann::json device = fremo_device(1, true);
  device["firmware"] = firmware[GetParam()];
  // Before this process holds the device.
  const std::string options = scanimage_options(device);
  ASSERT_NE(options.find("--resolution"), std::string::npos) << options;

  prepare_environment("");
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(device));
  session s;
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();

  auto has_option = [&](const std::string& name) { return options.find("    --" + name) != std::string::npos; };
  auto registered = [&](TW_UINT16 id) { return s.query_support(id) > 0; };
  auto answers = [&](TW_UINT16 id) {
    TW_CAPABILITY cap{id, 0, nullptr};
    const TW_UINT16 rc = s.call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap);
    if (cap.hContainer) s.free_handle(cap.hContainer);
    return rc == TWRC_SUCCESS;
  };
  EXPECT_EQ(registered(0x1010), has_option("is-wait-scan"));
  EXPECT_EQ(registered(0x8107), has_option("dog-ear-size"));
  EXPECT_EQ(registered(0x102C), has_option("language"));
  EXPECT_EQ(answers(0x1101), has_option("brightness"));
  EXPECT_EQ(answers(0x1103), has_option("contrast"));
  EXPECT_EQ(answers(0x1108), has_option("gamma"));
  EXPECT_EQ(answers(0x1151), has_option("is-anti-skew"));

  // The current resolution is the driver's.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(options, m, std::regex(R"(--resolution [^\[\n]*\[(\d+)\])"))) << options;
  TW_CAPABILITY cap{0x1118, 0, nullptr};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS);
  EXPECT_EQ(read_container(cap).items.at(0), std::stod(m[1]));
  s.free_handle(cap.hContainer);
  s.close_source();
  kxsim::reset();
}

INSTANTIATE_TEST_SUITE_P(EachFamily, Families, ::testing::Values(0, 1, 2));

}  // namespace
