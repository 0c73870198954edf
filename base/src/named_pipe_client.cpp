// The named-pipe client exports.
#include <sys/socket.h>
#include <unistd.h>

#include <new>
#include <string>

#include "KxBase.h"
#include "named_pipe_end.h"

struct KxNamedPipeClient_ {
  kxbase::PipeEnd end;
};

extern "C" KXBASE_API int KxBase_OpenNamedPipeClient(const char* name, KxNamedPipeClient* client) {
  if (!name || !client) return KXBASE_ERR_INVALIDARG;
  auto* created = new (std::nothrow) KxNamedPipeClient_;
  if (!created) return KXBASE_ERR_OUTOFMEMORY;
  // The server is our own user's, else root's: each in its user's pipe folder.
  // No server, or one that already serves a client: fail at once, as a busy pipe does.
  // Only a server of our own user or root gets our messages, as the kernel
  // vouches for the server's user.
  int fd = -1;
  for (const uid_t owner : {::geteuid(), uid_t(0)}) {
    sockaddr_un address;
    std::string path;
    const socklen_t length = kxbase::pipeAddress(owner, name, address, path);
    fd = length != 0 ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) break;
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (owner == 0) break;
  }
  ucred server{};
  socklen_t credLength = sizeof server;
  if (!created->end.valid() || fd < 0 ||
      ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &server, &credLength) != 0 ||
      (server.uid != ::geteuid() && server.uid != 0)) {
    if (fd >= 0) ::close(fd);
    delete created;
    return KXBASE_ERR_FAIL;
  }
  created->end.attach(fd, server.pid);
  if (!created->end.sendOwnId() || !created->end.receivePeerId()) {
    delete created;
    return KXBASE_ERR_FAIL;
  }
  *client = created;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_NamedPipeClientRead(KxNamedPipeClient client, void* buffer,
                                                     unsigned int size, unsigned int* count) {
  if (!client || !buffer || size == 0) return KXBASE_ERR_INVALIDARG;
  return client->end.read(buffer, size, count);
}

extern "C" KXBASE_API int KxBase_NamedPipeClientWrite(KxNamedPipeClient client, const void* data,
                                                      unsigned int size, unsigned int* count) {
  if (!client || !data || size == 0) return KXBASE_ERR_INVALIDARG;
  return client->end.write(data, size, count);
}

extern "C" KXBASE_API int KxBase_NamedPipeClientStop(KxNamedPipeClient client) {
  if (!client) return KXBASE_ERR_INVALIDARG;
  client->end.stop();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_CloseNamedPipeClient(KxNamedPipeClient client) {
  if (!client) return KXBASE_ERR_INVALIDARG;
  client->end.stop();
  delete client;
  return KXBASE_ERR_OK;
}
