// Pipe names as sockets in their user's own folder, and one end of a connected pipe with its stop and peer waits.
#include "named_pipe_end.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KxBase.h"

namespace kxbase {

namespace {

std::string md5Hex(const char* name) {
  unsigned char digest[16];
  KxBase_MakeMd5(name, static_cast<uint32_t>(std::strlen(name)), digest);
  std::string hex;
  // Each byte gives two digits, high half first, so 0xa7 becomes "a7" and the name is 32
  // characters long.
  for (unsigned char b : digest) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  return hex;
}

bool ownedFolder(const std::string& path, uid_t uid) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a folder does not pass as one.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

}  // namespace

std::string pipeFolder(uid_t uid) {
  if (uid == 0) return "/run/kxpipe";
  const std::string runtime = "/run/user/" + std::to_string(uid);
  if (ownedFolder(runtime, uid)) return runtime + "/kxpipe";
  return "/tmp/kxpipe-" + std::to_string(uid);
}

bool ownPipeFolderReady() {
  const std::string folder = pipeFolder(::geteuid());
  // Others may pass through (a client of root's server is another user),
  // never list or change it.
  ::mkdir(folder.c_str(), 0711);
  // The result of mkdir is not looked at, as the folder usually exists already; what counts is
  // what is there now. The mask 066 covers read and write for group and others: 0711 passes, 0755
  // does not.
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 066) == 0;
}

socklen_t pipeAddress(uid_t uid, const char* name, sockaddr_un& address, std::string& path) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string folder = pipeFolder(uid) + "/";
  path = folder + name;
  // Besides long names, those that could lead out of the folder or name the folder itself, such as
  // "../x" or an empty one, are hashed. The path must stay shorter than sun_path to leave room for
  // its zero.
  if (path.size() >= sizeof address.sun_path || std::strchr(name, '/') != nullptr || name[0] == '.' ||
      name[0] == '\0')
    path = folder + md5Hex(name);
  if (path.size() >= sizeof address.sun_path) return 0;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The length includes the zero that memset left behind the path.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

PipeEnd::PipeEnd() : stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PipeEnd::~PipeEnd() {
  detach();
  if (stopFd_ >= 0) ::close(stopFd_);
}

void PipeEnd::attach(int socket, pid_t peer) {
  // The end now owns the socket and closes it in detach. An earlier socket is not closed here, so
  // detach must come first.
  socket_ = socket;
  peer_ = peer;
  // Without a descriptor of the peer the end stays usable until a transfer fails.
  peerFd_ = static_cast<int>(::syscall(SYS_pidfd_open, peer, 0));
}

void PipeEnd::detach() {
  if (socket_ >= 0) ::close(socket_);
  if (peerFd_ >= 0) ::close(peerFd_);
  // Resetting to -1 makes a second detach, such as the destructor's, harmless. The stop descriptor
  // stays open until destruction.
  socket_ = peerFd_ = -1;
  peer_ = 0;
}

PipeEnd::Wait PipeEnd::waitFor(short events) {
  for (;;) {
    // poll skips negative descriptors, so an end without a peer descriptor still waits on the
    // other two.
    pollfd fds[3] = {{stopFd_, POLLIN, 0}, {peerFd_, POLLIN, 0}, {socket_, events, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    // Stop and the peer's end outrank data that may still be waiting.
    if (fds[0].revents) return Wait::Stopped;
    if (fds[1].revents) {
      peerGone_ = true;
      return Wait::PeerGone;
    }
    // Also true for a hang-up or an error on the socket, which the send or recv that follows then
    // reports.
    if (fds[2].revents) return Wait::Ready;
  }
}

bool PipeEnd::sendAll(const void* data, size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    if (waitFor(POLLOUT) != Wait::Ready) return false;
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
    // process. MSG_DONTWAIT leaves all blocking to waitFor, where stop can still wake it.
    const ssize_t n = ::send(socket_, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool PipeEnd::receiveAll(void* buffer, size_t size) {
  auto* at = static_cast<char*>(buffer);
  while (size > 0) {
    if (waitFor(POLLIN) != Wait::Ready) return false;
    const ssize_t n = ::recv(socket_, at, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // A peer that closes midway makes the whole transfer fail, even if part of it has arrived.
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool PipeEnd::sendOwnId() {
  // Goes out as four bytes in the machine's own order, which fits since both ends run on the same
  // machine.
  uint32_t own = static_cast<uint32_t>(::getpid());
  return sendAll(&own, sizeof own);
}

bool PipeEnd::receivePeerId() {
  uint32_t claimed = 0;
  // Needs attach first, since peer_ holds the id to compare with.
  return receiveAll(&claimed, sizeof claimed) && claimed != 0 &&
         claimed == static_cast<uint32_t>(peer_);
}

int PipeEnd::read(void* buffer, unsigned int size, unsigned int* count) {
  for (;;) {
    if (stopped_ || peerGone_) return KXBASE_ERR_FAIL;
    if (waitFor(POLLIN) != Wait::Ready) return KXBASE_ERR_FAIL;
    const ssize_t n = ::recv(socket_, buffer, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0)  // the peer closed its end, or the socket failed
      return KXBASE_ERR_FAIL;
    // One recv may bring less than size, and the stream keeps no message borders, so callers must
    // go by count.
    if (count) *count = static_cast<unsigned int>(n);
    return KXBASE_ERR_OK;
  }
}

int PipeEnd::write(const void* data, unsigned int size, unsigned int* count) {
  if (stopped_ || peerGone_) return KXBASE_ERR_FAIL;
  // All or nothing for the caller: on failure count stays untouched, though some bytes may already
  // have gone out.
  if (!sendAll(data, size)) return KXBASE_ERR_FAIL;
  if (count) *count = size;
  return KXBASE_ERR_OK;
}

void PipeEnd::stop() {
  // The flag turns away later reads and writes, while the descriptor wakes those already waiting.
  // Neither is ever reset, so a stopped end stays stopped.
  stopped_ = true;
  const uint64_t one = 1;
  ssize_t ignored = ::write(stopFd_, &one, sizeof one);  // stays readable: wakes every wait
  (void)ignored;
}

}  // namespace kxbase
