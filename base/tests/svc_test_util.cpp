/*
 * Runs shell commands and captures their output, reads and writes whole files as bytes, locates
 * the running program, checks text against a pattern and prepares empty folders. A command's input
 * travels through a temporary file made with the same write helper the tests use. Paths are pasted
 * into shell commands, so a folder name must not contain a single quote.
 */
#include "svc_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kxtest {

std::string run(const std::string& command, const std::string& input) {
  char inputPath[] = "/tmp/kxtest-input-XXXXXX";
  const int fd = ::mkstemp(inputPath);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  writeFile(inputPath, input);
  // The parentheses make the redirection feed the whole command, even one like "a; b". Only
  // standard output is captured.
  FILE* pipe = ::popen(("(" + command + ") < " + inputPath).c_str(), "r");
  std::string out;
  if (pipe) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
  }
  ::unlink(inputPath);
  return out;
}

// A missing file reads as "", just like an empty one; exists() tells them apart.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string selfPath() {
  char path[4096];
  // readlink adds no terminator, so the length builds the string; a failure gives "".
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? size_t(n) : 0);
}

std::string binFolder() {
  const std::string self = selfPath();
  return self.substr(0, self.rfind('/') + 1);
}

// "#" stands for a digit, "%" for an upper-case and "~" for a lower-case hex digit: "##-%" accepts
// "07-F" but not "07-f".
bool matchesShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (shape[i]) {
      case '#':
        if (c < '0' || c > '9') return false;
        break;
      case '%':
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        break;
      case '~':
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        break;
      default:
        if (c != shape[i]) return false;
    }
  }
  return true;
}

// Deletes whatever an earlier call with the same name left there.
std::string freshFolder(const std::string& name) {
  const char* root = std::getenv("KX_TEST_ROOT");
  const std::string folder = std::string(root ? root : "/tmp") + "/" + name;
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  return folder;
}

}  // namespace kxtest
