// Pipe names as socket addresses, and one end of a connected pipe.
#ifndef KXBASE_NAMED_PIPE_END_H
#define KXBASE_NAMED_PIPE_END_H

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <atomic>
#include <string>

namespace kxbase {

// The folder of a user's pipes, which only that user can write, so nobody
// else can take a pipe's name first: "/run/kxpipe" for root, else
// "/run/user/<uid>/kxpipe" when that user's run-time folder is there, else
// "/tmp/kxpipe-<uid>".
std::string pipeFolder(uid_t uid);

// Makes this user's pipe folder when missing and checks it: a real folder of
// ours that nobody else may list or write. False when it is not.
bool ownPipeFolderReady();

// The socket address of a pipe name in a user's pipe folder (its path in
// `path`); long names are hashed to fit. 0 when the folder's path is too long.
socklen_t pipeAddress(uid_t uid, const char* name, sockaddr_un& address, std::string& path);

// One end of a connected pipe: the socket, a stop descriptor that wakes every wait
// of this end, and a descriptor of the peer process that wakes them when it ends.
class PipeEnd {
 public:
  PipeEnd();
  ~PipeEnd();
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  bool valid() const { return stopFd_ >= 0; }
  int stopFd() const { return stopFd_; }
  bool stopped() const { return stopped_; }

  // Takes the connected socket and the peer's process id as the kernel reports it.
  void attach(int socket, pid_t peer);
  void detach();

  // Exchange of process ids: ours is sent, the peer's must be the kernel's and not 0.
  bool sendOwnId();
  bool receivePeerId();

  int read(void* buffer, unsigned int size, unsigned int* count);
  int write(const void* data, unsigned int size, unsigned int* count);
  void stop();

 private:
  enum class Wait { Ready, Stopped, PeerGone, Failed };
  Wait waitFor(short events);
  bool sendAll(const void* data, size_t size);
  bool receiveAll(void* buffer, size_t size);

  int socket_ = -1;
  int stopFd_ = -1;
  int peerFd_ = -1;
  pid_t peer_ = 0;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> peerGone_{false};
};

}  // namespace kxbase

#endif
