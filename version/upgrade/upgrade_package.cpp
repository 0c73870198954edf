// The checks a downloaded upgrade package passes before anything may start it.
#include "upgrade_package.h"

#include <openssl/evp.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// Turns a version list entry into a package on disk that has passed its checks.
// fetch_verified_package tests the key, the file name and the announced size before it downloads
// anything, then fetches the package and its signature through the caller's download function.
// package_verifies maps the package once and runs size, MD5 and Ed25519 signature over that
// mapping, the cheapest check first. package_matches stops after size and MD5. Checks on a file
// already on disk leave it there; only the fetching function deletes.
bool safe_word(const std::string& word) {
    // "4..5" is refused here although each of its characters would pass the loop below.
    if (word.empty() || word.size() > 64 || word.find("..") != std::string::npos) {
        return false;
    }
    // The unsigned type matters: isalnum is undefined for the negative values a plain char may
    // hold.
    for (const unsigned char c : word) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// A downloaded file seen through a read-only mapping: a package of any size
// is checked without copying it into memory.
class mapped_file {
public:
    explicit mapped_file(const std::string& path) {
        // O_NOFOLLOW makes the open fail when the last part of the path is a link.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        // The type and size are taken from the open descriptor, so they belong to the very file
        // that is mapped next.
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<size_t>(st.st_size);
            // mmap refuses a length of 0, so an empty file is left unmapped and still counts as
            // ok.
            if (size_ > 0) {
                void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                data_ = p == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(p);
            }
            ok_ = size_ == 0 || data_ != nullptr;
        }
        // The mapping stays valid after the descriptor is closed.
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ~mapped_file() {
        if (data_ != nullptr) {
            ::munmap(const_cast<unsigned char*>(data_), size_);
        }
    }
    // A copy would unmap the same memory a second time.
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;

    bool ok() const { return ok_; }
    // An empty file yields a valid pointer to no bytes, so callers need no null check.
    const unsigned char* data() const { return data_ != nullptr ? data_ : reinterpret_cast<const unsigned char*>(""); }
    size_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    bool ok_ = false;
};

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes text that may be wrapped over lines, since blanks and line breaks are dropped first.
// Text that does not decode gives an empty result, which callers notice by the length they expect.
// A 32-byte key is 44 characters ending in one "=": the decoder reports 33 bytes, and taking off
// the padding leaves 32.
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

// MD5 in pieces: the base library's digest takes at most 4 GiB at once.
std::string md5_hex(const mapped_file& file) {
    unsigned char digest[16] = {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        return "";
    }
    // 1 MiB is a whole number of memory pages, so each piece starts on a page boundary, as madvise
    // requires.
    constexpr size_t piece = size_t(1) << 20;
    for (size_t done = 0; done < file.size(); done += piece) {
        // The last piece may be shorter: 2.5 MiB is digested as 1, 1 and 0.5 MiB.
        const size_t n = std::min(piece, file.size() - done);
        if (EVP_DigestUpdate(ctx.get(), file.data() + done, n) != 1) {
            return "";
        }
        // Pages already digested go back: the package never stays in memory whole.
        ::madvise(const_cast<unsigned char*>(file.data()) + done, n, MADV_DONTNEED);
    }
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16) {
        return "";
    }
    char hex[33] = {};
    for (int i = 0; i < 16; ++i) {
        // Each call writes two lowercase digits and a terminator that the next call overwrites;
        // the last terminator lands in hex[32].
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return hex;
}

bool signature_verifies(const mapped_file& data, const std::vector<unsigned char>& signature,
                        const std::vector<unsigned char>& key) {
    if (key.size() != 32 || signature.size() != 64) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named, and it takes the message in one call,
    // which is why the file must be visible as one block. The && chain stops before a null key or
    // context is used.
    return pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            data.data(), data.size()) == 1;
}

// A download may not grow past the size the version list gave.
int stop_beyond_size(uint64_t, uint64_t now, void* param) {
    // Exactly the limit still passes; one byte more stops the transfer. param must point to a
    // uint64_t that outlives the download.
    return now > *static_cast<const uint64_t*>(param) ? 1 : 0;
}

// The size a version list gave, when it gave one: "0", a missing size and
// "-1" (all of the bits) would leave a download without a limit.
bool announced_size(uint64_t size) { return size != 0 && size <= (uint64_t(1) << 62); }

}  // namespace

bool package_file_name(const std::string& version, const std::string& url, std::string& name) {
    // The query and fragment go first, because a "/" or "." inside them would otherwise be taken
    // for the end of the path or the extension.
    std::string tail = url.substr(0, url.find_first_of("?#"));
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    tail = tail.substr(tail.find_last_of('/') + 1);
    const size_t dot = tail.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : tail.substr(dot + 1);
    if (!safe_word(version) || !safe_word(extension)) {
        return false;
    }
    name = version + "." + extension;
    return true;
}

// An empty result decodes to no bytes, so the 32-byte check in the functions that take the key
// reports upgrades as off.
std::string pinned_public_key() {
    std::string why;
    std::string key;
    kx::registry::snapshot values;
    if (!values.load_trusted(why)) {
        return "";
    }
    values.get_string(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key,
                      "UpgradePublicKey", key);
    return key;
}

namespace {

// The package mapped, when its size and MD5 are the entry's.
std::unique_ptr<mapped_file> matching_package(const KxVersionInfo& entry, const std::string& file,
                                              std::string& message) {
    if (!announced_size(entry.size)) {
        message = "the package has no size to check it by";
        return nullptr;
    }
    auto data = std::make_unique<mapped_file>(file);
    // Comparing sizes first turns away a cut-off package without reading its content.
    if (!data->ok() || data->size() != entry.size) {
        message = "the package has the wrong size";
        return nullptr;
    }
    if (md5_hex(*data) != (entry.md5 ? entry.md5 : "")) {
        message = "the package is damaged (MD5 differs)";
        return nullptr;
    }
    // The mapping itself is returned so that the signature check need not open the file again.
    return data;
}

}  // namespace

bool package_matches(const KxVersionInfo& entry, const std::string& file, std::string& message) {
    return matching_package(entry, file, message) != nullptr;
}

bool package_verifies(const KxVersionInfo& entry, const std::string& file, const std::string& signature_text,
                      const std::string& public_key, std::string& message) {
    const std::vector<unsigned char> key = base64_decode(public_key);
    if (key.size() != 32) {
        message = "upgrades are off: no key to verify packages with";
        return false;
    }
    const std::unique_ptr<mapped_file> data = matching_package(entry, file, message);
    if (!data) {
        return false;
    }
    std::vector<unsigned char> signature(signature_text.begin(), signature_text.end());
    // Exactly 64 bytes are taken as the raw signature. The base64 form of one has at least 86
    // characters, so the two cannot be confused.
    if (signature.size() != 64) {
        signature = base64_decode(signature_text);
    }
    if (!signature_verifies(*data, signature, key)) {
        message = "the package could not be verified";
        return false;
    }
    return true;
}

bool fetch_verified_package(const KxVersionInfo& entry, const std::string& folder, const std::string& public_key,
                            const download_function& download, std::string& path, std::string& message) {
    // Cleared first, so that a caller's earlier path does not survive a failure.
    path.clear();
    if (base64_decode(public_key).size() != 32) {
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
    // Used once the file names are known; the returns above it have created nothing. The text
    // passed in may be message itself, as in the last call below, and assigning a string to itself
    // leaves it unchanged.
    auto refuse = [&](const std::string& why) {
        ::unlink(file.c_str());
        ::unlink(signature_file.c_str());
        message = why;
        return false;
    };
    if (!announced_size(entry.size)) {
        return refuse("the package has no size to check it by");
    }
    uint64_t limit = entry.size;
    // The limit is a local variable, handed over by address and read by stop_beyond_size while the
    // download runs.
    if (download(url.c_str(), file.c_str(), stop_beyond_size, &limit) != 0) {
        return refuse("the package could not be downloaded");
    }
    // Ample for 64 raw bytes or their 88 characters of base64 with line breaks, while a long reply
    // in place of a signature is cut off.
    uint64_t signature_limit = 4096;
    if (download((url + ".sig").c_str(), signature_file.c_str(), stop_beyond_size, &signature_limit) != 0) {
        return refuse("the package could not be verified: no signature");
    }
    // The signature is kept in memory and its file deleted before the check, so success leaves
    // only the package in the folder.
    const std::string signature = read_whole(signature_file);
    ::unlink(signature_file.c_str());
    if (!package_verifies(entry, file, signature, public_key, message)) {
        return refuse(message);
    }
    path = file;
    return true;
}

}  // namespace kx::upgrade
