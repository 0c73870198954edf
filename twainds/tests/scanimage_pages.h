// The pages scanimage gives for a scenario of one emulated device, to compare the TWAIN roads with.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "page_images.h"
#include "twain_session.h"

namespace ds_test {

struct shell_result {
  int code = -1;
  std::string output;
};

inline shell_result shell(const std::string& command) {
  shell_result r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) r.output.append(buffer, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Scans the device with scanimage's default options, or those given (as
// "--mode Lineart"), into PNM files and reads back the expected number of
// pages. Run before the test process itself opens the device: it serves one
// process at a time.
inline std::vector<page> scanimage_pages(const nlohmann::json& device, int pages, const std::string& time_scale = "0.05",
                                         const std::string& options = "") {
  std::vector<page> out;
  const std::string folder = test_root() + "/scanimage/";
  shell("rm -rf '" + folder + "' && mkdir -p '" + folder + "sane.d'");
  write_file(folder + "sane.d/dll.conf", "rysane\n");
  write_file(folder + "scenario.json", nlohmann::json{{"devices", {device}}}.dump());
#ifdef KX_SANITIZER_RUNTIME
  const std::string preload = " LD_PRELOAD='" KX_SANITIZER_RUNTIME "' ASAN_OPTIONS=detect_leaks=0";
#else
  const std::string preload;
#endif
  const shell_result r = shell("cd '" + folder + "' && env SANE_CONFIG_DIR='" + folder + "sane.d' LD_LIBRARY_PATH='" +
                               program_folder() + "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder +
                               "scenario.json' KX_TIME_SCALE=" + time_scale + preload +
                               " timeout 300 scanimage -d rysane " + options + " --batch=p%d.pnm --format=pnm");
  EXPECT_EQ(r.code, 0) << r.output;
  for (int i = 1; i <= pages; ++i) out.push_back(from_pnm(read_file(folder + "p" + std::to_string(i) + ".pnm")));
  return out;
}

}  // namespace ds_test
