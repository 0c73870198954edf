/*
 * Checks the path helpers and the configuration reader against a scratch tree named by
 * KX_TEST_ROOT. Cases that need folders or .cfg files create them there, call the helper and
 * compare the text it returns, in places also the folder it makes. Environment variables, the
 * driver module path and the configuration file path are process-wide, so a case that changes one
 * saves the old value and puts it back at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/driver_config.h"
#include "platform/driver_paths.h"

namespace {

// KX_TEST_ROOT must be set before the run, since a std::string cannot be built from a null
// pointer.
std::string root() { return getenv("KX_TEST_ROOT"); }

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Paths, HostProgramAndModules) {
  std::string folder, name;
  get_exe_path(&folder, &name);
  EXPECT_EQ(name, "t_host");
  EXPECT_TRUE(is_folder(folder));
  EXPECT_NE(folder.back(), '/');

  EXPECT_EQ(get_module_path("T_HOST"), folder + "/t_host");
  const std::string libc = get_module_path("libc.so");
  EXPECT_NE(libc.find("/libc.so"), std::string::npos) << libc;
  EXPECT_EQ(get_module_path("no-such-module"), "");
}

TEST(Paths, TemporaryFolderHasNoTrailingSeparator) {
  EXPECT_EQ(get_temp_path(), std::string(getenv("TMPDIR")));
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = getenv("TMPDIR");
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(get_temp_path(), "/var/tmp");
  setenv("TMPDIR", saved.c_str(), 1);
}

TEST(Paths, DriverFolderFromTheModulePath) {
  const std::string saved = get_driver_module_path();
  set_driver_module_path("/opt/dornell/lib/libscanner.so");
  EXPECT_EQ(get_driver_folder(), "/opt/dornell/lib/");
  set_driver_module_path(saved.c_str());
}

TEST(Paths, LocalDataPathFromFirstCfg) {
  const std::string driver = root() + "/driver/";
  mkdir(driver.c_str(), 0755);
  EXPECT_EQ(find_local_data_path(driver), std::string(getenv("XDG_DATA_HOME")) + "/DornellScan");

  // A fresh account's data folder is made with its missing parents.
  const std::string saved = getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", (root() + "/fresh/share").c_str(), 1);
  EXPECT_EQ(find_local_data_path(driver), root() + "/fresh/share/DornellScan");
  EXPECT_TRUE(is_folder(root() + "/fresh/share/DornellScan"));
  setenv("XDG_DATA_HOME", saved.c_str(), 1);

  // The configured value is joined to "DornellScan" as plain text, with no separator added:
  // ".../base" gives ".../baseDornellScan".
  const struct {
    std::string value;
    std::string expected;
  } rows[] = {
      {root() + "/base/", root() + "/base/DornellScan"},
      {root() + "/base", root() + "/baseDornellScan"},
  };
  for (const auto& r : rows) {
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // it is read.
    std::ofstream(driver + "first.cfg") << "[constraints]\nlocal_data_path=" << r.value << "\n";
    mkdir((root() + "/base").c_str(), 0755);
    EXPECT_EQ(find_local_data_path(driver), r.expected);
    EXPECT_TRUE(is_folder(r.expected)) << "the data folder is made";
  }
}

TEST(Config, ReadsDebugCfgOnceItsPathIsSet) {
  const std::string file = root() + "/debug.cfg";
  std::ofstream(file) << "[mem]\nmax_img = 512\n";
  const std::string saved = config_file();
  set_config_file(root() + "/missing.cfg");
  EXPECT_EQ(read_config_value("mem", "max_img"), "");
  set_config_file(file);
  // The section was written as "[mem]", so this lookup also covers matching it without regard to
  // case.
  EXPECT_EQ(read_config_value("MEM", "max_img"), "512");
  set_config_file(saved);
}

}  // namespace
