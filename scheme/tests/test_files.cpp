/*
 * Sets up a test's working files and looks at what came of them, each helper standing alone on
 * plain path strings, with nothing shared but the disk.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace scheme_test {

std::string fresh_folder(const std::string& name) {
  const char* root = std::getenv("KX_TEST_ROOT");
  fs::path base = root ? fs::path(root) : fs::temp_directory_path();
  fs::path dir = base / "work" / name;
  // What an earlier run left under the same name goes first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string() + "/";
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The link itself is looked at, not its target, so a dangling symlink counts as existing.
bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

std::vector<std::string> files_below(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (!e.is_directory()) out.push_back(e.path().lexically_relative(folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output was read to its end first, so the command cannot block on a full pipe while pclose
  // waits for it.
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

}  // namespace scheme_test
