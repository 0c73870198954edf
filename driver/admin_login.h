// The administrator login that guards the log exports and the roller
// counter. The clear password of a login is never kept: the login holds a
// salted hash of it (for "logout") and whether it matched the configured
// administrator password hash.
#pragma once

#include <string>

#include "kx_scanner.h"

class admin_login {
 public:
  // The configured administrator password hash: key "admin_password_hash"
  // of section "login" in the driver's configuration file, else the
  // edition's default.
  admin_login();
  ~admin_login() { clear(); }

  // Replaces the login without any check; 0.
  int login(const login_info& info);
  // SCANNER_ERR_ACCESS_DENIED unless the pair equals the login's; then the
  // login is cleared.
  int logout(const login_info& info);
  // 0 when the login is the administrator's, else SCANNER_ERR_ACCESS_DENIED.
  int check() const;
  void clear();

 private:
  std::string admin_hash_;
  std::string user_;
  std::string password_hash_;
  bool is_admin_ = false;
};
