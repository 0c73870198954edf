// The checks a downloaded upgrade package passes before anything may start it.
#include "upgrade_package.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "KxBase.h"
#include "edition.h"
#include "registry.h"

namespace kx::upgrade {
namespace {

bool safe_word(const std::string& word) {
    if (word.empty() || word.size() > 64 || word.find("..") != std::string::npos) {
        return false;
    }
    for (const unsigned char c : word) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<unsigned char> base64_decode(const std::string& text) {
    std::string clean;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            clean += c;
        }
    }
    std::vector<unsigned char> out(clean.size() / 4 * 3 + 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0 || clean.size() % 4 != 0) {
        return {};
    }
    size_t size = static_cast<size_t>(n);
    for (size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) {
        --size;  // EVP_DecodeBlock counts the padding as bytes
    }
    out.resize(size);
    return out;
}

std::string md5_hex(const std::string& data) {
    unsigned char digest[16] = {};
    KxBase_MakeMd5(data.data(), static_cast<uint32_t>(data.size()), digest);
    char hex[33] = {};
    for (int i = 0; i < 16; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return hex;
}

bool signature_verifies(const std::string& data, const std::vector<unsigned char>& signature,
                        const std::vector<unsigned char>& key) {
    if (key.size() != 32 || signature.size() != 64) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

// A download may not grow past the size the version list gave.
int stop_beyond_size(uint64_t, uint64_t now, void* param) {
    const uint64_t limit = *static_cast<const uint64_t*>(param);
    return limit != 0 && now > limit ? 1 : 0;
}

}  // namespace

bool package_file_name(const std::string& version, const std::string& url, std::string& name) {
    std::string tail = url.substr(0, url.find_first_of("?#"));
    tail = tail.substr(tail.find_last_of('/') + 1);
    const size_t dot = tail.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : tail.substr(dot + 1);
    if (!safe_word(version) || !safe_word(extension)) {
        return false;
    }
    name = version + "." + extension;
    return true;
}

std::string pinned_public_key() {
    std::string why;
    std::string key;
    if (!kx::registry::file_trusted(why)) {
        return "";
    }
    kx::registry::get_string(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key,
                             "UpgradePublicKey", key);
    return key;
}

bool fetch_verified_package(const KxVersionInfo& entry, const std::string& folder, const std::string& public_key,
                            const download_function& download, std::string& path, std::string& message) {
    path.clear();
    const std::vector<unsigned char> key = base64_decode(public_key);
    if (key.size() != 32) {
        message = "upgrades are off: no key to verify packages with";
        return false;
    }
    const std::string url = entry.url ? entry.url : "";
    std::string name;
    if (!package_file_name(entry.version ? entry.version : "", url, name)) {
        message = "Other versions not available";
        return false;
    }
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string file = dir + name;
    const std::string signature_file = file + ".sig";
    auto refuse = [&](const std::string& why) {
        ::unlink(file.c_str());
        ::unlink(signature_file.c_str());
        message = why;
        return false;
    };
    uint64_t limit = entry.size;
    if (download(url.c_str(), file.c_str(), stop_beyond_size, &limit) != 0) {
        return refuse("the package could not be downloaded");
    }
    const std::string data = read_whole(file);
    if (entry.size != 0 && data.size() != entry.size) {
        return refuse("the package has the wrong size");
    }
    if (md5_hex(data) != (entry.md5 ? entry.md5 : "")) {
        return refuse("the package is damaged (MD5 differs)");
    }
    uint64_t signature_limit = 4096;
    if (download((url + ".sig").c_str(), signature_file.c_str(), stop_beyond_size, &signature_limit) != 0) {
        return refuse("the package could not be verified: no signature");
    }
    const std::string signature_text = read_whole(signature_file);
    ::unlink(signature_file.c_str());
    std::vector<unsigned char> signature(signature_text.begin(), signature_text.end());
    if (signature.size() != 64) {
        signature = base64_decode(signature_text);
    }
    if (!signature_verifies(data, signature, key)) {
        return refuse("the package could not be verified");
    }
    path = file;
    return true;
}

}  // namespace kx::upgrade
