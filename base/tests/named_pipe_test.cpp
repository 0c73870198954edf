// Named pipes between forked processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "KxBase.h"
#include "second_user.h"
#include "svc_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string pipeName() {
  return "kxtest-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Forks a child that runs `body` and leaves with its result as exit code.
template <typename Body>
pid_t spawn(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  return child;
}

int exitCode(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The client opens, sends `size` bytes at once, then waits for a one-byte answer.
int clientSending(const std::string& name, unsigned size) {
  KxNamedPipeClient client = nullptr;
  if (KxBase_OpenNamedPipeClient(name.c_str(), &client) != 0) return 10;
  std::string data(size, '\0');
  for (unsigned i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7);
  unsigned written = 0;
  if (KxBase_NamedPipeClientWrite(client, data.data(), size, &written) != 0 || written != size)
    return 11;
  char answer = 0;
  unsigned got = 0;
  if (KxBase_NamedPipeClientRead(client, &answer, 1, &got) != 0 || got != 1 || answer != '!')
    return 12;
  KxBase_CloseNamedPipeClient(client);
  return 0;
}

TEST(NamedPipe, BytesArriveWholeAndBothWays) {
  const std::string name = pipeName();
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  EXPECT_EQ(KxBase_NamedPipeServerWrite(server, "x", 1, nullptr), 1);  // before the first read
  KxNamedPipeServer second = nullptr;
  EXPECT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &second), 1);

  const pid_t child = spawn([&] { return clientSending(name, 3000); });
  std::string received;
  while (received.size() < 3000) {
    char buf[4096];
    unsigned got = 0;
    ASSERT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, &got), 0);
    received.append(buf, got);
  }
  ASSERT_EQ(received.size(), 3000u);
  for (unsigned i = 0; i < 3000; ++i) ASSERT_EQ(received[i], static_cast<char>(i * 7));
  // A second client is refused at once while the first is served.
  KxNamedPipeClient late = nullptr;
  EXPECT_EQ(KxBase_OpenNamedPipeClient(name.c_str(), &late), 1);
  unsigned written = 0;
  EXPECT_EQ(KxBase_NamedPipeServerWrite(server, "!", 1, &written), 0);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(exitCode(child), 0);
  EXPECT_EQ(KxBase_CloseNamedPipeServer(server), 0);
}

TEST(NamedPipe, ClientWithoutServerFailsAtOnce) {
  KxNamedPipeClient client = nullptr;
  const auto start = Clock::now();
  EXPECT_EQ(KxBase_OpenNamedPipeClient(pipeName().c_str(), &client), 1);
  // No wait for a server: far below a second even on a loaded machine.
  EXPECT_LT(msSince(start), 1000);
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(KxBase_OpenNamedPipeClient(nullptr, &client), 3);
}

TEST(NamedPipe, PeerThatDiesWakesABlockedRead) {
  const std::string name = pipeName();
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = spawn([&] {
    KxNamedPipeClient client = nullptr;
    if (KxBase_OpenNamedPipeClient(name.c_str(), &client) != 0) return 1;
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  });
  // The handshake of the first read completes once the child is in.
  std::thread killer([&] {
    char x;
    if (read(ready[0], &x, 1) == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the read block
      kill(child, SIGKILL);
    }
  });
  char buf[16];
  const auto start = Clock::now();
  EXPECT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr), 1);
  const auto blocked = msSince(start);
  killer.join();
  EXPECT_EQ(exitCode(child), 100 + SIGKILL);
  EXPECT_LT(blocked, 5000);
  EXPECT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr), 1);
  EXPECT_EQ(KxBase_NamedPipeServerWrite(server, "x", 1, nullptr), 1);  // no SIGPIPE either
  EXPECT_EQ(KxBase_CloseNamedPipeServer(server), 0);
  close(ready[0]);
  close(ready[1]);
}

TEST(NamedPipe, KilledPeerIsNoticedPromptly) {
  const std::string name = pipeName();
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  const pid_t child = spawn([&] { return clientSending(name, 1); });
  char buf[16];
  ASSERT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr), 0);
  // The child now waits for the answer; the server reads on and the child is killed.
  std::thread reader([&] {
    const auto start = Clock::now();
    EXPECT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr), 1);
    EXPECT_LT(msSince(start), 5000);
  });
  kill(child, SIGKILL);
  const auto killed = Clock::now();
  reader.join();
  EXPECT_LT(msSince(killed), 1000);
  EXPECT_EQ(exitCode(child), 100 + SIGKILL);
  KxBase_CloseNamedPipeServer(server);
}

TEST(NamedPipe, StopFromAnotherThreadWakesWaits) {
  const std::string name = pipeName();
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    KxBase_NamedPipeServerStop(server);
  });
  char buf[16];
  EXPECT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr),
            1);  // waiting for a client
  stopper.join();
  EXPECT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr), 1);
  EXPECT_EQ(KxBase_CloseNamedPipeServer(server), 0);

  // A connected client stopped during a read; closing does not wait for the peer.
  const std::string name2 = name + "-2";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = spawn([&] {
    KxNamedPipeServer s = nullptr;
    if (KxBase_OpenNamedPipeServer(name2.c_str(), &s) != 0) return 2;
    (void)!write(ready[1], "x", 1);
    char b[16];
    // The client stops and closes without writing: the read ends with 1.
    const int rc = KxBase_NamedPipeServerRead(s, b, sizeof b, nullptr);
    KxBase_CloseNamedPipeServer(s);
    return rc == 1 ? 0 : 1;
  });
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  close(ready[0]);
  close(ready[1]);
  KxNamedPipeClient client = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeClient(name2.c_str(), &client), 0);
  std::thread clientStopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    KxBase_NamedPipeClientStop(client);
  });
  EXPECT_EQ(KxBase_NamedPipeClientRead(client, buf, sizeof buf, nullptr), 1);
  clientStopper.join();
  EXPECT_EQ(KxBase_NamedPipeClientWrite(client, "x", 1, nullptr), 1);
  EXPECT_EQ(KxBase_CloseNamedPipeClient(client), 0);
  EXPECT_EQ(exitCode(child), 0);
}

TEST(NamedPipe, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = pipeName();
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  const pid_t stranger = spawn([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 20;
    KxNamedPipeClient client = nullptr;
    return KxBase_OpenNamedPipeClient(name.c_str(), &client);
  });
  // The stranger is turned away while the server's first read goes on
  // waiting for a client of its own user.
  char buf[16];
  unsigned got = 0;
  int read_result = -1;
  std::thread reader([&] { read_result = KxBase_NamedPipeServerRead(server, buf, sizeof buf, &got); });
  EXPECT_EQ(exitCode(stranger), 1);
  const pid_t friendly = spawn([&] { return clientSending(name, 5); });
  reader.join();
  EXPECT_EQ(read_result, 0);
  EXPECT_GT(got, 0u);
  KxBase_NamedPipeServerWrite(server, "!", 1, nullptr);
  EXPECT_EQ(exitCode(friendly), 0);
  KxBase_CloseNamedPipeServer(server);
}

TEST(NamedPipe, NameIsListedOnlyWhileTheServerLives) {
  const std::string name = "kxtest-ss-" + std::to_string(getpid());  // ss cuts long names
  const std::string listed = "ss -xl | grep -c 'kxpipe[^/ ]*/" + name + " '";
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  EXPECT_EQ(kxtest::run(listed), "1\n");
  KxBase_CloseNamedPipeServer(server);
  EXPECT_EQ(kxtest::run(listed), "0\n");
  // A long name is hashed into the socket's address and still works as one name.
  const std::string longName(240, 'n');
  ASSERT_EQ(KxBase_OpenNamedPipeServer(longName.c_str(), &server), 0);
  KxNamedPipeServer again = nullptr;
  EXPECT_EQ(KxBase_OpenNamedPipeServer(longName.c_str(), &again), 1);
  KxBase_CloseNamedPipeServer(server);
}

TEST(NamedPipe, AServerThatDiedLeavesItsNameFree) {
  const std::string name = pipeName();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t dead = spawn([&] {
    KxNamedPipeServer server = nullptr;
    if (KxBase_OpenNamedPipeServer(name.c_str(), &server) != 0) return 1;
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  });
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  KxNamedPipeServer server = nullptr;
  EXPECT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 1);  // still served
  kill(dead, SIGKILL);
  EXPECT_EQ(exitCode(dead), 100 + SIGKILL);
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  const pid_t client = spawn([&] { return clientSending(name, 3); });
  char buf[8];
  unsigned got = 0;
  EXPECT_EQ(KxBase_NamedPipeServerRead(server, buf, sizeof buf, &got), 0);
  KxBase_NamedPipeServerWrite(server, "!", 1, nullptr);
  EXPECT_EQ(exitCode(client), 0);
  KxBase_CloseNamedPipeServer(server);
  close(ready[0]);
  close(ready[1]);
}

// Another local user may open a server of a pipe's name before ours does, or
// knock on our server: neither may reach our messages, keep our server from
// opening, nor spoil our wait.
TEST(NamedPipe, AnotherUserCanNeitherServeOurClientNorSpoilOurServer) {
  kxtest::second_user other;
  if (!other.available()) GTEST_SKIP() << other.why_not();
  const std::string name = pipeName();

  // A server of that user under our name: our client turns it down.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t impostor = other.start([&] {
    KxNamedPipeServer server = nullptr;
    if (KxBase_OpenNamedPipeServer(name.c_str(), &server) != 0) return 1;
    (void)!write(ready[1], "x", 1);
    char buf[16];
    KxBase_NamedPipeServerRead(server, buf, sizeof buf, nullptr);
    for (;;) pause();
  });
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  KxNamedPipeClient client = nullptr;
  EXPECT_EQ(KxBase_OpenNamedPipeClient(name.c_str(), &client), 1);
  // Nor does their server under our name keep ours from opening.
  KxNamedPipeServer server = nullptr;
  ASSERT_EQ(KxBase_OpenNamedPipeServer(name.c_str(), &server), 0);
  kill(impostor, SIGKILL);
  EXPECT_EQ(kxtest::second_user::wait(impostor), 100 + SIGKILL);
  close(ready[0]);
  close(ready[1]);

  // Our server turns that user's client away and goes on waiting for ours.
  std::string received;
  std::thread reader([&] {
    char buf[64];
    unsigned got = 0;
    if (KxBase_NamedPipeServerRead(server, buf, sizeof buf, &got) == 0) received.assign(buf, got);
    KxBase_NamedPipeServerWrite(server, "!", 1, nullptr);
  });
  EXPECT_EQ(other.run([&] {
    KxNamedPipeClient foreign = nullptr;
    return KxBase_OpenNamedPipeClient(name.c_str(), &foreign);
  }), 1);
  const pid_t ours = spawn([&] {
    KxNamedPipeClient mine = nullptr;
    if (KxBase_OpenNamedPipeClient(name.c_str(), &mine) != 0) return 10;
    unsigned written = 0;
    if (KxBase_NamedPipeClientWrite(mine, "ours", 4, &written) != 0) return 11;
    // Stays until the server has read: a peer that is gone outranks its data.
    char answer = 0;
    if (KxBase_NamedPipeClientRead(mine, &answer, 1, nullptr) != 0 || answer != '!') return 12;
    KxBase_CloseNamedPipeClient(mine);
    return 0;
  });
  reader.join();
  EXPECT_EQ(exitCode(ours), 0);
  EXPECT_EQ(received, "ours");
  KxBase_NamedPipeServerStop(server);
  EXPECT_EQ(KxBase_CloseNamedPipeServer(server), 0);
}

}  // namespace
