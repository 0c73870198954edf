// The client identity fields that user records and reports carry.
#include "client_identity.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "KxBase.h"
#include "installed_edition.h"

namespace kx::version {
namespace {

// "aa:bb:cc:dd:ee:ff" as the kernel writes it, to the report's "aa-bb-cc-dd-ee-ff".
std::string mac_text(std::string address) {
    // Taking unsigned char keeps the argument of tolower in its valid range for bytes above 127.
    std::transform(address.begin(), address.end(), address.begin(), [](unsigned char c) {
        return c == ':' ? '-' : static_cast<char>(std::tolower(c));
    });
    return address;
}

}  // namespace

std::vector<std::string> collect_mac_texts(const std::string& net_folder) {
    std::vector<std::string> texts;
    // If the folder cannot be opened, the loop is skipped and the placeholder below is the result;
    // unique_ptr calls closedir only for a non-null pointer.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(net_folder.c_str()), ::closedir);
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string adapter = net_folder + "/" + name;
        struct stat st {};
        if (::stat((adapter + "/device").c_str(), &st) != 0) {
            continue;  // loopback, bridges, tunnels and other virtual adapters
        }
        std::ifstream in(adapter + "/address");
        std::string address;
        // 17 is six digit pairs and five separators; longer hardware addresses and empty files are
        // passed over.
        if (std::getline(in, address) && address.size() == 17) {
            texts.push_back(mac_text(address));
        }
    }
    if (texts.empty()) {
        texts.push_back("00-00-00-00-00-00");
    }
    // readdir gives no fixed order, so sorting keeps the joined text, and with it localid, the
    // same from run to run; descending order makes the greatest address the reported mac.
    std::sort(texts.begin(), texts.end(), std::greater<>());
    return texts;
}

client_identity identity_from(const std::vector<std::string>& mac_texts, const std::string& version) {
    client_identity identity;
    identity.mac = mac_texts.empty() ? "00-00-00-00-00-00" : mac_texts.front();
    std::string joined;
    for (const auto& text : mac_texts) {
        // Two adapters give 34 bytes to hash, so adding or removing one changes localid.
        joined += text;
    }
    unsigned char digest[16] = {};
    KxBase_MakeMd5(joined.data(), static_cast<uint32_t>(joined.size()), digest);
    char hex[33] = {};
    for (int i = 0; i < 16; ++i) {
        // Each step writes two digits and a zero that the next step overwrites: i = 15 fills
        // hex[30] and hex[31] and ends at hex[32], the last element.
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    identity.localid = hex;
    identity.version = version;
    return identity;
}

client_identity current_identity(const std::string& app, const std::string& oem) {
    return identity_from(collect_mac_texts(), read_installed_version(app, oem));
}

}  // namespace kx::version
