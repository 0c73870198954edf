// The named-pipe server exports: clients accepted on a listening socket, reads and writes.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <string>

#include "KxBase.h"
#include "named_pipe_end.h"

struct KxNamedPipeServer_ {
  int listenFd = -1;
  int nameLockFd = -1;  // held while the server lives: the name is ours
  std::string path;     // the socket, removed when the server goes
  kxbase::PipeEnd end;
  std::atomic<bool> connected{false};

  ~KxNamedPipeServer_() {
    if (listenFd >= 0) {
      ::unlink(path.c_str());
      ::close(listenFd);
    }
    if (nameLockFd >= 0) ::close(nameLockFd);
  }
};

namespace {

// Waits for a client or for Stop; -1 when stopped or failed.
int acceptClient(KxNamedPipeServer_& server) {
  for (;;) {
    pollfd fds[2] = {{server.end.stopFd(), POLLIN, 0}, {server.listenFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[0].revents) return -1;
    const int client = ::accept4(server.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0 || (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)) return client;
  }
}

// The name stays bound, so no second server can take it, but no further client gets
// in: later connects are refused at once, and any that queued meanwhile are dropped.
void closeDoor(int listenFd) {
  ::shutdown(listenFd, SHUT_RD);
  int queued;
  while ((queued = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0)
    ::close(queued);
}

// Accepts a client of our own user and exchanges process ids with it. A
// client of another user is turned away and the wait goes on: it must not
// take the place of the client this server is for.
bool connectClient(KxNamedPipeServer_& server) {
  for (;;) {
    const int client = acceptClient(server);
    if (client < 0) return false;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::geteuid()) {
      ::close(client);
      continue;
    }
    server.end.attach(client, peer.pid);
    if (!server.end.receivePeerId() || !server.end.sendOwnId()) {
      server.end.detach();
      return false;
    }
    closeDoor(server.listenFd);
    return true;
  }
}

}  // namespace

extern "C" KXBASE_API int KxBase_OpenNamedPipeServer(const char* name, KxNamedPipeServer* server) {
  if (!name || !server) return KXBASE_ERR_INVALIDARG;
  auto* created = new (std::nothrow) KxNamedPipeServer_;
  if (!created) return KXBASE_ERR_OUTOFMEMORY;
  // The socket lives in a folder only our user can write, so nobody else can
  // take the name first. A lock beside it tells a live server of the name
  // from a socket left by one that died, which is replaced.
  sockaddr_un address;
  std::string path;
  const socklen_t length = kxbase::pipeAddress(::geteuid(), name, address, path);
  if (length == 0 || !kxbase::ownPipeFolderReady()) {
    delete created;
    return KXBASE_ERR_FAIL;
  }
  created->nameLockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (created->nameLockFd < 0 || ::flock(created->nameLockFd, LOCK_EX | LOCK_NB) != 0) {
    delete created;
    return KXBASE_ERR_FAIL;
  }
  ::unlink(path.c_str());
  created->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (!created->end.valid() || created->listenFd < 0 ||
      ::bind(created->listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    if (created->listenFd >= 0) ::close(created->listenFd);
    created->listenFd = -1;
    delete created;
    return KXBASE_ERR_FAIL;
  }
  created->path = path;
  // Any user may knock (the server checks who): as an abstract name allowed.
  if (::chmod(path.c_str(), 0666) != 0 || ::listen(created->listenFd, 1) != 0) {
    delete created;
    return KXBASE_ERR_FAIL;
  }
  *server = created;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_NamedPipeServerRead(KxNamedPipeServer server, void* buffer,
                                                     unsigned int size, unsigned int* count) {
  if (!server || !buffer || size == 0) return KXBASE_ERR_INVALIDARG;
  if (!server->connected) {
    if (server->end.stopped() || !connectClient(*server)) return KXBASE_ERR_FAIL;
    server->connected = true;
  }
  return server->end.read(buffer, size, count);
}

extern "C" KXBASE_API int KxBase_NamedPipeServerWrite(KxNamedPipeServer server, const void* data,
                                                      unsigned int size, unsigned int* count) {
  if (!server || !data || size == 0) return KXBASE_ERR_INVALIDARG;
  if (!server->connected) return KXBASE_ERR_FAIL;
  return server->end.write(data, size, count);
}

extern "C" KXBASE_API int KxBase_NamedPipeServerStop(KxNamedPipeServer server) {
  if (!server) return KXBASE_ERR_INVALIDARG;
  server->end.stop();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_CloseNamedPipeServer(KxNamedPipeServer server) {
  if (!server) return KXBASE_ERR_INVALIDARG;
  // Stop first: nothing of this end may still wait once it is gone.
  server->end.stop();
  delete server;
  return KXBASE_ERR_OK;
}
