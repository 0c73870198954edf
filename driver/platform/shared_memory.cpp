#include "shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver_paths.h"
#include "scanner_log.h"

shared_memory::shared_memory(uint64_t key, uint32_t size) : key_(key), size_(size) {}

shared_memory::~shared_memory() {
  if (handle_ >= 0) close(handle_);
}

std::string shared_memory::name_of(uint64_t key) {
  char name[32];
  snprintf(name, sizeof(name), "scanner_0x%08x-%08x", static_cast<unsigned>(key >> 32),
           static_cast<unsigned>(key));
  const char* prefix = getenv("KX_SHM_PREFIX");
  std::string full = "/";
  if (prefix && !strchr(prefix, '/')) full += prefix;
  return full + name;
}

void shared_memory::init() {
  const std::string name = name_of(key_);
  // The object is never unlinked: whoever holds the lock on it is the
  // creator, and unlinking would let a second object of the same name exist.
  bool writable = true;
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    writable = false;
    fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    log_printf(LOG_LEVEL_WARNING, "shm_open(%s) failed: %d\n", name.c_str(), errno);
    return;
  }
  handle_ = fd;
  // flock, not fcntl locks: those never conflict within one process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    creator_ = false;
    return;
  }
  creator_ = true;
  // Another user's object left behind: free to take, but not ours to write.
  if (!writable) return;

  std::string program;
  get_exe_path(nullptr, &program);
  char pid[32];
  snprintf(pid, sizeof(pid), "(pid: %u)", static_cast<unsigned>(getpid()));
  const std::string text = program + pid;
  // A previous holder's text must not shine through.
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, size_) != 0) return;
  if (text.size() + sizeof(uint32_t) > size_) return;
  const uint32_t length = static_cast<uint32_t>(text.size());
  std::string content(reinterpret_cast<const char*>(&length), sizeof(length));
  content += text;
  if (pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
    log_printf(LOG_LEVEL_WARNING, "shared memory %s: writing the holder failed: %d\n", name.c_str(),
               errno);
}

std::string shared_memory::holder_text() const {
  if (handle_ < 0) return std::string();
  struct stat st;
  if (fstat(handle_, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(uint32_t)))
    return std::string();
  uint32_t length = 0;
  if (pread(handle_, &length, sizeof(length), 0) != static_cast<ssize_t>(sizeof(length)))
    return std::string();
  // Another process wrote the length: never read past the object.
  uint64_t room = static_cast<uint64_t>(st.st_size) - sizeof(length);
  if (size_ >= sizeof(length) && room > size_ - sizeof(length)) room = size_ - sizeof(length);
  if (length > room) length = static_cast<uint32_t>(room);
  std::string text(length, '\0');
  const ssize_t got = pread(handle_, &text[0], length, sizeof(uint32_t));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}
