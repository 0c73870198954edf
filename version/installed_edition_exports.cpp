// The installed-edition exports: version, whether its program runs, starting it.
#include <cstring>
#include <string>

#include "KxBase.h"
#include "KxVersion.h"
#include "installed_edition.h"

using namespace kx::version;

extern "C" {

KXVERSION_API int KxVersion_GetCurrVersion(const char* app, const char* oem, char* buf, int size) {
    if (buf == nullptr || size <= 0) {
        return 3;
    }
    const std::string version = read_installed_version(app ? app : "", oem ? oem : "");
    if (static_cast<size_t>(size) < version.size() + 1) {
        return 1;
    }
    std::memcpy(buf, version.c_str(), version.size() + 1);
    return 0;
}

KXVERSION_API int KxVersion_GetAppStatus(const char* app, const char* oem, int* running) {
    if (app == nullptr || oem == nullptr || running == nullptr) {
        return 3;
    }
    *running = 0;
    const std::string path = read_application_path(app, oem);
    if (!path.empty() && program_runs(path)) {
        *running = 1;
    }
    return 0;
}

KXVERSION_API int KxVersion_RunApp(const char* app, const char* oem) {
    if (app == nullptr || oem == nullptr) {
        return 3;
    }
    // Only a registry file that nobody else can write may name what we start,
    // and only a program nobody else can change is started.
    std::string path, why;
    if (!read_trusted_application_path(app, oem, path, why)) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "not reading the program to start: %s", why.c_str());
        return 0;
    }
    if (!path.empty() && !start_program(path, why)) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "not starting %s: %s", path.c_str(), why.c_str());
    }
    return 0;
}

}  // extern "C"
