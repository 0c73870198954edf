// Where the update server is: values of the edition's registry key, with defaults.
#include "server_settings.h"

#include <cstdlib>

#include "edition.h"
#include "registry.h"

namespace kx::version {

std::string server_endpoint::url(const std::string& path) const {
    return scheme + "://" + host + ":" + std::to_string(port) + path;
}

server_endpoint current_endpoint() {
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key;
    server_endpoint endpoint;
    std::string value;
    if (kx::registry::get_string(key, "UpdateServerHost", value) == kx::registry::status::ok) {
        // A host is a name or an address, never something that changes the URL.
        if (value.find_first_of("/?#@ \t\r\n") == std::string::npos) {
            endpoint.host = value;
        }
    }
    endpoint.scheme = "http";
    if (kx::registry::get_string(key, "UpdateServerScheme", value) == kx::registry::status::ok &&
        value == "https") {
        endpoint.scheme = value;
    }
    if (kx::registry::get_string(key, "UpdateServerPort", value) == kx::registry::status::ok) {
        const long port = std::strtol(value.c_str(), nullptr, 10);
        if (port > 0 && port < 65536) {
            endpoint.port = static_cast<unsigned>(port);
        }
    }
    return endpoint;
}

}  // namespace kx::version
