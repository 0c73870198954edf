// The administrator login: checking a login against the stored password hash.
#include "admin_login.h"

#include <cstring>

#include "edition.h"
#include "platform/driver_config.h"

namespace {
// A field of login_info may lack its NUL.
std::string field_text(const char (&field)[32]) {
  return std::string(field, strnlen(field, sizeof(field)));
}
}  // namespace

admin_login::admin_login() {
  admin_hash_ = read_config_value("login", "admin_password_hash");
  if (admin_hash_.empty()) admin_hash_ = kx::edition::admin_password_default_hash;
}

int admin_login::login(const login_info& info) {
  clear();
  const std::string password = field_text(info.pwd);
  user_ = field_text(info.user);
  password_hash_ = kx::edition::hash_password(password);
  is_admin_ = user_ == kx::edition::admin_user_name &&
              kx::edition::password_matches(password, admin_hash_);
  return 0;
}

int admin_login::logout(const login_info& info) {
  // Ending a session needs no secret: empty texts end the one in force, so a
  // caller that never kept the password (the TWAIN application library) can
  // log out. Texts that are given must be those of the login.
  if (field_text(info.user).empty() && field_text(info.pwd).empty()) {
    clear();
    return 0;
  }
  if (field_text(info.user) != user_ || password_hash_.empty() ||
      !kx::edition::password_matches(field_text(info.pwd), password_hash_))
    return SCANNER_ERR_ACCESS_DENIED;
  clear();
  return 0;
}

int admin_login::check() const { return is_admin_ ? 0 : SCANNER_ERR_ACCESS_DENIED; }

void admin_login::clear() {
  user_.clear();
  password_hash_.clear();
  is_admin_ = false;
}
