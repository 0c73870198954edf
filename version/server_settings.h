// Where the update server is and the words this build sends about itself.
#pragma once

#include <string>

namespace kx::version {

// The client identity words of this build, also sent in version-list queries.
inline constexpr const char* client_sys = "Linux";
inline constexpr const char* client_cpu = "x86_64";

// The server endpoint: values "UpdateServerHost" (empty by default: every
// exchange then fails without touching the network), "UpdateServerPort"
// (default 50080) and "UpdateServerScheme" ("http" by default, or "https")
// of the edition's registry key. Read at every request.
struct server_endpoint {
    std::string scheme;
    std::string host;
    unsigned port = 50080;
    bool usable() const { return !host.empty(); }
    // scheme://host:port followed by the path.
    std::string url(const std::string& path) const;
};

server_endpoint current_endpoint();

}  // namespace kx::version
