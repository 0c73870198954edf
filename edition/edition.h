// Edition data of the Dornell edition: every value that differs between the
// brands built from this code base. Nothing else in the tree spells these.
//
// The USB ids, model codes and maker texts are placeholders chosen for this
// project; they name no real hardware. The emulated scanners read the same
// values, so tests never repeat a number by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::edition {

// Words and names.
inline constexpr const char* brand_word = "Dornell";
inline constexpr const char* product_name = "DornellScan";
// The folder word of the edition in every per-user and system folder. One
// spelling for all libraries: Linux file names do not fold case.
inline constexpr const char* product_folder_word = "DornellScan";
// The edition's key under HKEY_LOCAL_MACHINE\SOFTWARE.
inline constexpr const char* registry_key = "DornellScan";
inline constexpr const char* file_name_prefix = "Dornell";

// Model codes: distinct numbers of at most four hexadecimal digits.
namespace model_code {
inline constexpr int tovan = 0x0101;
inline constexpr int brelo = 0x0102;
inline constexpr int fremo = 0x0201;
inline constexpr int galtu = 0x0202;
inline constexpr int eskel = 0x0203;
inline constexpr int cindra = 0x0301;
inline constexpr int hovra = 0x0302;
inline constexpr int dulvar = 0x0303;
inline constexpr int ilvek = 0x0304;
}  // namespace model_code

// The first two characters of the Eskel and Fremo models' firmware versions;
// any other pair is Galtu firmware.
inline constexpr const char* fremo_firmware_prefixes[2] = {"EK", "FM"};

// How a supported-device row makes its scanner object.
enum class creator {
  fremo_galtu,       // a Fremo-family object with the Galtu code
  by_product_group,  // no creator of its own: the product-id groups decide
};

struct supported_device {
  uint16_t vendor_id;
  uint16_t product_id;
  const char* product_name;       // base of the device name
  const char* model_designation;  // reported as the device type
  creator make;
};

// The brand's USB vendor id.
inline constexpr uint16_t brand_vendor_id = 0x3A7D;

// Rows in table order. The first is the edition's shipped document scanner;
// the others reach the other model families through the product-id groups.
const std::vector<supported_device>& supported_devices();

// Product-id groups: 1 Brelo family, 2 Fremo family (Fremo code),
// 3 Cindra family (Cindra code), 4 Cindra family (Dulvar code).
const std::vector<uint16_t>& product_group(int group);

// The ids of group 2 that are Eskel models: their objects carry the Eskel
// code, which the driver treats as the Fremo code wherever the two models
// behave alike and the image pipeline tells apart where they differ.
const std::vector<uint16_t>& eskel_product_ids();
// The Fremo code or the Eskel code.
inline constexpr bool is_fremo_code(int model) { return model == model_code::fremo || model == model_code::eskel; }

// The two product ids (both of the Cindra family) that need a settle delay
// before a returning device is reopened.
const std::vector<uint16_t>& settle_delay_product_ids();

// Maker texts. Those marked "default language" are in the driver's default
// language (Chinese) and are translated through the language library.
inline constexpr const char* maker_name = "多奈尔影像";                 // default language
inline constexpr const char* rights_notice = "版权所有 (C) 2026 多奈尔影像";  // default language
inline constexpr const char* maker_address = "中国北京市海淀区";          // default language
inline constexpr const char* maker_telephone = "+86 10 0000 0000";
inline constexpr int code_page_english = 20127;
inline constexpr int code_page_chinese = 936;

struct web_link {
  const char* text;
  const char* url;
};
// One pair for the English code page, one for every other.
web_link maker_web(int code_page);

// The edition's application icon: an ICO file (32x32, 32 bits per pixel)
// drawn by the code, the same bytes on every call.
const std::vector<uint8_t>& application_icon();

// Administrator account of the driver's guarded functions. The password is a
// setting kept only as a salted hash; this is the hash of its default.
inline constexpr const char* admin_user_name = "admin";
inline constexpr const char* admin_password_default_hash =
    "pbkdf2-sha256$100000$6b78646f726e656c6c2d61646d696e21$"
    "de1fb8ece28ad13d59176f36414ee39c1d89f44891197b317f446f8579ecb182";

// A stored hash in the form above for a clear password, with a fresh salt.
std::string hash_password(const std::string& clear);
// True when the clear password matches a stored hash (constant-time compare).
// A malformed stored hash matches nothing.
bool password_matches(const std::string& clear, const std::string& stored_hash);

}  // namespace kx::edition
