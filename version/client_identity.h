// The client identity fields that user records and reports carry.
#pragma once

#include <string>
#include <vector>

namespace kx::version {

// The hardware addresses of the physical network adapters as "aa-bb-cc-dd-ee-ff",
// greatest first; "00-00-00-00-00-00" alone when there is none. An adapter is
// physical when the kernel names a device behind it (net_folder/<if>/device).
std::vector<std::string> collect_mac_texts(const std::string& net_folder = "/sys/class/net");

struct client_identity {
    std::string mac;       // the first text of the list
    std::string localid;   // lower-hex MD5 of all texts joined in list order
    std::string version;   // the installed version of the record's app and oem
};

client_identity identity_from(const std::vector<std::string>& mac_texts, const std::string& version);
client_identity current_identity(const std::string& app, const std::string& oem);

}  // namespace kx::version
