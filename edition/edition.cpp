// The Dornell edition's tables: supported devices and the other brand values.
#include "edition.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace kx::edition {

// The first row's id, 0x0501, is in no product group, so the row names its own creator. The other
// four ids are the first entries of groups 1 to 4 in turn.
const std::vector<supported_device>& supported_devices() {
  static const std::vector<supported_device> rows = {
      {brand_vendor_id, 0x0501, "Dornell DS-500", "DS-500", creator::fremo_galtu},
      {brand_vendor_id, 0x0210, "Dornell DS-210", "DS-210", creator::by_product_group},
      {brand_vendor_id, 0x0320, "Dornell DS-320", "DS-320", creator::by_product_group},
      {brand_vendor_id, 0x0430, "Dornell DS-430", "DS-430", creator::by_product_group},
      {brand_vendor_id, 0x0440, "Dornell DS-440", "DS-440", creator::by_product_group},
  };
  return rows;
}

const std::vector<uint16_t>& product_group(int group) {
  static const std::vector<uint16_t> groups[5] = {
      {},
      {0x0210, 0x0211, 0x0212, 0x0213},
      {0x0320, 0x0321, 0x0322, 0x0323, 0x0324, 0x0325, 0x0326, 0x0327, 0x0328},
      {0x0430, 0x0431, 0x0432},
      {0x0440, 0x0441, 0x0442},
  };
  // Any number outside 1 to 4, such as 0, 5 or -1, gets the empty group, so the returned reference
  // is valid for every argument.
  return (group >= 1 && group <= 4) ? groups[group] : groups[0];
}

const std::vector<uint16_t>& eskel_product_ids() {
  // Both ids must also stay in group 2 of product_group.
  static const std::vector<uint16_t> ids = {0x0327, 0x0328};
  return ids;
}

const std::vector<uint16_t>& settle_delay_product_ids() {
  static const std::vector<uint16_t> ids = {0x0430, 0x0440};
  return ids;
}

web_link maker_web(int code_page) {
  if (code_page == code_page_english)
    return {"Dornell official website", "https://www.dornell.example.com"};
  return {"多奈尔官方网站", "https://www.dornell.example.cn"};
}

namespace {

constexpr const char* scheme = "pbkdf2-sha256";
// Written into each new hash and read back from it, so changing this number leaves stored hashes
// usable.
constexpr int default_iterations = 100000;
constexpr size_t salt_size = 16;
constexpr size_t key_size = 32;

std::string to_hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Takes lower-case digits only, as to_hex writes them. "6b" gives 6 * 16 + 11 = 107; an empty
// string succeeds with no bytes. After a failure out may hold the bytes decoded so far.
bool from_hex(const std::string& s, std::vector<unsigned char>& out) {
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = s[i + k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    out.push_back(static_cast<unsigned char>(v));
  }
  return true;
}

bool derive(const std::string& clear, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* key, size_t key_len) {
  return PKCS5_PBKDF2_HMAC(clear.data(), static_cast<int>(clear.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(key_len), key) == 1;
}

}  // namespace

// Returns an empty string when the random source or the derivation fails. password_matches rejects
// that text, so a failed hash admits no password.
std::string hash_password(const std::string& clear) {
  std::vector<unsigned char> salt(salt_size);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
  unsigned char key[key_size];
  if (!derive(clear, salt, default_iterations, key, sizeof key)) return {};
  return std::string(scheme) + "$" + std::to_string(default_iterations) + "$" +
         to_hex(salt.data(), salt.size()) + "$" + to_hex(key, sizeof key);
}

bool password_matches(const std::string& clear, const std::string& stored_hash) {
  // Finds the three separators of scheme$iterations$salt$key. Once one is missing, npos carries
  // through to c, so a single test below covers all of them.
  size_t a = stored_hash.find('$');
  size_t b = a == std::string::npos ? a : stored_hash.find('$', a + 1);
  size_t c = b == std::string::npos ? b : stored_hash.find('$', b + 1);
  if (c == std::string::npos || stored_hash.compare(0, a, scheme) != 0) return false;
  const std::string iter_text = stored_hash.substr(a + 1, b - a - 1);
  char* end = nullptr;
  long iterations = std::strtol(iter_text.c_str(), &end, 10);
  // Rejects an empty field, text after the number, and counts outside 1 to 10000000; the upper
  // limit bounds the time one check can take.
  if (iter_text.empty() || *end || iterations < 1 || iterations > 10000000) return false;
  std::vector<unsigned char> salt, expected;
  // The salt may be empty but the key may not: comparing zero bytes would report equality for
  // every password.
  if (!from_hex(stored_hash.substr(b + 1, c - b - 1), salt) ||
      !from_hex(stored_hash.substr(c + 1), expected) || expected.empty() || expected.size() > 64)
    return false;
  // The derived key takes the stored key's length, so hashes with keys of 1 to 64 bytes can be
  // checked, not just the 32 bytes hash_password writes.
  std::vector<unsigned char> key(expected.size());
  if (!derive(clear, salt, static_cast<int>(iterations), key.data(), key.size())) return false;
  return CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

}  // namespace kx::edition
