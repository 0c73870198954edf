// The control socket (KX_SIM_CONTROL): a Unix stream socket on which tests
// in other processes send command lines (sim/README.md) and read one answer
// line per command.
#pragma once


#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace kxsim {

class control_server {
 public:
  static std::unique_ptr<control_server> start(const std::string& path, std::string* error);
  ~control_server();

 private:
  control_server(std::string path, int fd);
  void serve();
  void talk(int client);

  std::string path_;
  int fd_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace kxsim
