// The source chosen last: value "source" of section "twain" in the base library's "config.ini".
#include "remembered_source.h"

#include "KxBase.h"

namespace kx::twainuser {
namespace {

// An empty result means the base library gave no folder, and both callers then skip the file. The
// name is appended with no separator, so the folder must already end in one.
std::string config_file(bool create_folder) {
    char folder[512] = {};
    if (KxBase_GetConfigPath(folder, sizeof folder) != 0) {
        return "";
    }
    // Only remember_source asks for the folder, since its write needs one to exist.
    if (create_folder) {
        KxBase_CreateDir(folder);
    }
    return std::string(folder) + "config.ini";
}

}  // namespace

std::string remembered_source() {
    const std::string file = config_file(false);
    char name[512] = {};
    // A failed lookup gives the same empty name as having no folder.
    if (file.empty() || KxBase_GetProfileString(file.c_str(), "twain", "source", "", name, sizeof name) != 0) {
        return "";
    }
    return name;
}

void remember_source(const std::string& product_name) {
    const std::string file = config_file(true);
    if (!file.empty()) {
        KxBase_SetProfileString(file.c_str(), "twain", "source", product_name.c_str());
    }
}

}  // namespace kx::twainuser
