// The control socket's thread: one command line in, one answer line out.
#include "control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sim.h"

namespace kxsim {

namespace {
// Serves text commands over a Unix stream socket, one connection at a time, and holds the client
// call that goes with it. start() binds and listens before any object exists, so a failure comes
// back as null with an error text. The constructor then starts the thread that runs serve(), which
// accepts a client and stays in talk() until that client is done. Both loops poll the wake pipe
// beside their socket, so one byte written by the destructor ends whichever is waiting.
// control_request() is the other end: it connects, sends one line and reads up to the newline.
bool make_address(const std::string& path, sockaddr_un& addr) {
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// send() may take only part of the text, so the loop goes on from done until everything is out.
// MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE, which would
// end the process by default.
bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}
}  // namespace

std::unique_ptr<control_server> control_server::start(const std::string& path,
                                                      std::string* error) {
  sockaddr_un addr;
  if (!make_address(path, addr)) {
    if (error) *error = "path too long";
    return nullptr;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  ::unlink(path.c_str());
  // bind() refuses a name that already exists, even one left by a dead process, which is why the
  // path is unlinked first.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    if (error) *error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<control_server>(new control_server(path, fd));
}

control_server::control_server(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, since serve() reads fd_ and wake_ at once and without a lock.
  thread_ = std::thread([this] { serve(); });
}

control_server::~control_server() {
  if (wake_[1] >= 0) {
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
  }
  // The thread uses fd_ and wake_, so it must have ended before they are closed.
  thread_.join();
  ::close(fd_);
  ::unlink(path_.c_str());
  if (wake_[0] >= 0) ::close(wake_[0]);
  if (wake_[1] >= 0) ::close(wake_[1]);
}

void control_server::serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    talk(client);
    ::close(client);
  }
}

void control_server::talk(int client) {
  std::string pending;
  char buf[512];
  for (;;) {
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return;
    ssize_t got = ::recv(client, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    pending.append(buf, size_t(got));
    if (pending.size() > 65536) return;
    size_t eol;
    // One recv() can bring several lines or part of one: "a\nb" answers a and keeps b in pending
    // until its newline comes.
    while ((eol = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!write_all(client, execute(line) + "\n")) return;
    }
  }
}

bool control_request(const std::string& path, const std::string& line, std::string& answer) {
  sockaddr_un addr;
  if (!make_address(path, addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            write_all(fd, line + "\n");
  answer.clear();
  char c;
  while (ok) {
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    if (c == '\n') break;
    answer += c;
  }
  ::close(fd);
  return ok;
}

}  // namespace kxsim
