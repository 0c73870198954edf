// Install, uninstall, feedback and crash reports, sent on the caller's thread.
#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "client_identity.h"
#include "http_exchange.h"
#include "server_settings.h"
#include "version_manager.h"

namespace kx::version {
namespace {

// Builds install, uninstall, crash and feedback records and posts them to one address, telling
// them apart by "type", which carries these enum numbers. Unlike queued reports, they are sent
// before the export returns, so the caller waits for the network and gets the result of exchange,
// or 3 for a null manager. A crash takes two requests in a fixed order: the dump is uploaded
// first, because the record carries the URL from that reply.
enum record_type { install = 1, uninstall = 2, crash = 3, feedback = 4 };

struct recode_fields {
    std::string crash_data, crash_address, content, contact;
};

// Without a deadline only the limit of a single request applies. No abandon flag is passed, so a
// stopping manager does not cut these requests short.
int post_recode(record_type type, const char* app, const char* oem, const char* desc, const recode_fields& extra,
                std::chrono::steady_clock::time_point deadline = {}) {
    const client_identity identity = current_identity(app ? app : "", oem ? oem : "");
    std::unique_ptr<cJSON, void (*)(cJSON*)> record(cJSON_CreateObject(), cJSON_Delete);
    cJSON* o = record.get();
    cJSON_AddNumberToObject(o, "type", type);
    cJSON_AddStringToObject(o, "mac", identity.mac.c_str());
    cJSON_AddStringToObject(o, "localid", identity.localid.c_str());
    cJSON_AddStringToObject(o, "v", identity.version.c_str());
    cJSON_AddStringToObject(o, "desc", desc ? desc : "");
    cJSON_AddStringToObject(o, "sys", client_sys);
    cJSON_AddStringToObject(o, "cpu", client_cpu);
    cJSON_AddStringToObject(o, "oem", oem ? oem : "");
    cJSON_AddStringToObject(o, "app", app ? app : "");
    // Only these two types carry extra fields; for install and uninstall, extra is empty and not
    // looked at.
    if (type == crash) {
        cJSON_AddStringToObject(o, "crashaddress", extra.crash_address.c_str());
        cJSON_AddStringToObject(o, "crash_data", extra.crash_data.c_str());
    } else if (type == feedback) {
        cJSON_AddStringToObject(o, "contact", extra.contact.c_str());
        cJSON_AddStringToObject(o, "content", extra.content.c_str());
    }
    return post_json("/api/recode", o, nullptr, deadline);
}

// The result follows "code" alone, while url changes only when "data" is an object with a text
// "url". A reply of {"code":1} thus returns 0 and leaves url as it was.
int upload_crash_dump(const char* file, std::string& url, std::chrono::steady_clock::time_point deadline) {
    http_request request;
    request.deadline = deadline;
    request.method = http_request::kind::upload_file;
    request.path = "/api/coollapse/upload";
    request.file = file ? file : "";
    return exchange(request, [&url](const cJSON* data) {
        const cJSON* member = cJSON_GetObjectItemCaseSensitive(data, "url");
        if (cJSON_IsObject(data) && cJSON_IsString(member) && member->valuestring != nullptr) {
            url = member->valuestring;
        }
    });
}

}  // namespace
}  // namespace kx::version

using namespace kx::version;

extern "C" {

// The manager is only tested for null here; no switch is asked, so install reports go out whatever
// the switches say.
KXVERSION_API int KxVersion_PostInstallInfo(KxVersionMgr mgr, const char* app, const char* oem, const char* desc) {
    return mgr == nullptr ? 3 : post_recode(install, app, oem, desc, {});
}

KXVERSION_API int KxVersion_PostUninstallInfo(KxVersionMgr mgr, const char* app, const char* oem,
                                              const char* desc) {
    return mgr == nullptr ? 3 : post_recode(uninstall, app, oem, desc, {});
}

KXVERSION_API int KxVersion_PostUserFeedback(KxVersionMgr mgr, const char* app, const char* oem, const char* desc,
                                             const char* content, const char* contact) {
    if (mgr == nullptr) {
        return 3;
    }
    recode_fields extra;
    extra.content = content ? content : "";
    extra.contact = contact ? contact : "";
    return post_recode(feedback, app, oem, desc, extra);
}

KXVERSION_API int KxVersion_PostCrashInfo(KxVersionMgr mgr, const char* app, const char* oem, const char* desc,
                                          const char* crashFile, const char* crashAddress) {
    if (mgr == nullptr) {
        return 3;
    }
    // Asked before the upload, so with the switch off neither the dump nor the record leaves the
    // machine.
    if (switch_value(mgr, gate::collapse) == 0) {
        return 1;
    }
    // Two requests, one call: both keep within one request's limit.
    const auto deadline = call_deadline();
    recode_fields extra;
    // Despite its name, crash_data receives the URL of the uploaded dump, not its bytes. If the
    // upload takes 11 s, about 4 s are left for the record.
    const int uploaded = upload_crash_dump(crashFile, extra.crash_data, deadline);
    // A failed upload ends the call, so no crash record is posted without its dump having been
    // accepted.
    if (uploaded != 0) {
        return uploaded;
    }
    extra.crash_address = crashAddress ? crashAddress : "";
    return post_recode(crash, app, oem, desc, extra, deadline);
}

}  // extern "C"
