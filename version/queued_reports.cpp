// Device and user reports: queued by the caller, sent one at a time by the manager's worker.
#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "client_identity.h"
#include "http_exchange.h"
#include "server_settings.h"
#include "version_manager.h"

namespace kx::version {
namespace {

// Turns device and user events into heap records, queues them on the manager's pump and later
// posts them to the server as JSON. An export passes its event id to post_device or post_user,
// which check the manager's switch, copy the texts and hand the record to queue.
// send_queued_report takes the message back, picks the record type by the id's range, posts the
// record and frees it. An export's 0 therefore means queued, not delivered, and a switch turned
// off later does not stop a report already queued.
struct device_report {
    std::string name, sn, type, fw;
    int count = 0;
};

struct user_report {
    std::string app, oem;
};

// The order matters: device ids run from 1 to 7 and user ids from 8 to 11, and sending and freeing
// choose the record type by these ranges. A new id must go inside its own group, or its record is
// cast to the wrong type or not freed.
enum : uint32_t {
    device_open = 1, device_close, device_scan_count, device_clear_roller, device_history_count,
    device_roller_count, device_paper_jam, user_open, user_close, user_login, user_logout,
};

struct json_deleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

// All device events share one record shape, and the id decides which field carries the event. A
// roller count of 1200 gives "count" 1200, "pages" -1 and 0 in the other number fields; -1 marks a
// total that is not reported, since 0 could be a real one.
void post_device_behavior(uint32_t id, const device_report& r, const std::atomic<bool>* abandon) {
    std::unique_ptr<cJSON, json_deleter> record(cJSON_CreateObject());
    cJSON* o = record.get();
    cJSON_AddStringToObject(o, "name", r.name.c_str());
    cJSON_AddStringToObject(o, "sn", r.sn.c_str());
    cJSON_AddStringToObject(o, "type", r.type.c_str());
    cJSON_AddStringToObject(o, "fw", r.fw.c_str());
    cJSON_AddNumberToObject(o, "start", id == device_open ? 1 : 0);
    cJSON_AddNumberToObject(o, "close", id == device_close ? 1 : 0);
    cJSON_AddNumberToObject(o, "scan", id == device_scan_count ? r.count : 0);
    cJSON_AddNumberToObject(o, "clean", id == device_clear_roller ? 1 : 0);
    cJSON_AddNumberToObject(o, "count", id == device_roller_count ? r.count : -1);
    cJSON_AddNumberToObject(o, "pages", id == device_history_count ? r.count : -1);
    cJSON_AddNumberToObject(o, "stuck", id == device_paper_jam ? 1 : 0);
    post_json("/api/bhs", o, abandon);  // a failed report is only logged
}

void post_user_behavior(uint32_t id, const user_report& r, const std::atomic<bool>* abandon) {
    // Read at sending time, so the version is the one installed then, not the one at the moment of
    // the event.
    const client_identity identity = current_identity(r.app, r.oem);
    std::unique_ptr<cJSON, json_deleter> record(cJSON_CreateObject());
    cJSON* o = record.get();
    cJSON_AddStringToObject(o, "mac", identity.mac.c_str());
    cJSON_AddStringToObject(o, "localid", identity.localid.c_str());
    cJSON_AddStringToObject(o, "v", identity.version.c_str());
    cJSON_AddStringToObject(o, "sys", client_sys);
    cJSON_AddStringToObject(o, "cpu", client_cpu);
    cJSON_AddStringToObject(o, "oem", r.oem.c_str());
    cJSON_AddStringToObject(o, "app_name", r.app.c_str());
    cJSON_AddNumberToObject(o, "power_on", id == user_open ? 1 : 0);
    cJSON_AddNumberToObject(o, "power_off", id == user_close ? 1 : 0);
    cJSON_AddNumberToObject(o, "login", id == user_login ? 1 : 0);
    cJSON_AddNumberToObject(o, "logout", id == user_logout ? 1 : 0);
    post_json("/api/behaviors", o, abandon);
}

// Takes ownership of record: once the pump accepts the message, send_queued_report or
// free_queued_report must free it; when the pump refuses, it is freed here and the pump's result
// goes back to the caller.
int queue(KxVersionMgr mgr, uint32_t id, void* record) {
    const KxMsg msg{id, record};
    const int result = KxBase_PostPumpMessage(mgr->pump, &msg);
    if (result != 0) {
        free_queued_report(msg);
    }
    return result;
}

int post_device(KxVersionMgr mgr, uint32_t id, const char* name, const char* sn, const char* type,
                const char* fw, int count) {
    if (mgr == nullptr) {
        return 3;
    }
    // A device report needs a serial number, so a null or empty one is refused like a switch that
    // is off; other null texts become empty.
    if (switch_value(mgr, gate::device_info) == 0 || sn == nullptr || *sn == '\0') {
        return 1;
    }
    // The record holds its own copies, because the caller's pointers may be gone by the time it is
    // sent.
    auto* record = new device_report{name ? name : "", sn, type ? type : "", fw ? fw : "", count};
    return queue(mgr, id, record);
}

int post_user(KxVersionMgr mgr, uint32_t id, const char* app, const char* oem) {
    if (mgr == nullptr) {
        return 3;
    }
    if (switch_value(mgr, gate::report) == 0) {
        return 1;
    }
    return queue(mgr, id, new user_report{app ? app : "", oem ? oem : ""});
}

}  // namespace

// Frees the record whatever the server answered, so a failed report is not tried again and
// msg.data must not be used afterwards. The manager's abandon flag can cut the request short.
void send_queued_report(KxVersionMgr mgr, const KxMsg& msg) {
    if (msg.id >= device_open && msg.id <= device_paper_jam) {
        post_device_behavior(msg.id, *static_cast<device_report*>(msg.data), &mgr->abandon);
    } else if (msg.id >= user_open && msg.id <= user_logout) {
        post_user_behavior(msg.id, *static_cast<user_report*>(msg.data), &mgr->abandon);
    }
    free_queued_report(msg);
}

// The cast back to the real type is needed for the strings to be destroyed; deleting through void*
// would not do that. An id outside both ranges frees nothing.
void free_queued_report(const KxMsg& msg) {
    if (msg.id >= device_open && msg.id <= device_paper_jam) {
        delete static_cast<device_report*>(msg.data);
    } else if (msg.id >= user_open && msg.id <= user_logout) {
        delete static_cast<user_report*>(msg.data);
    }
}

}  // namespace kx::version

using namespace kx::version;

extern "C" {

// The 0 stands for a count this event does not have; post_device_behavior ignores it for this id.
KXVERSION_API int KxVersion_PostDeviceOpenInfo(KxVersionMgr m, const char* n, const char* s, const char* t,
                                               const char* f) {
    return post_device(m, device_open, n, s, t, f, 0);
}
KXVERSION_API int KxVersion_PostDeviceCloseInfo(KxVersionMgr m, const char* n, const char* s, const char* t,
                                                const char* f) {
    return post_device(m, device_close, n, s, t, f, 0);
}
KXVERSION_API int KxVersion_PostDeviceScanCountInfo(KxVersionMgr m, const char* n, const char* s,
                                                    const char* t, const char* f, int count) {
    return post_device(m, device_scan_count, n, s, t, f, count);
}
KXVERSION_API int KxVersion_PostDeviceClearRollerInfo(KxVersionMgr m, const char* n, const char* s,
                                                      const char* t, const char* f) {
    return post_device(m, device_clear_roller, n, s, t, f, 0);
}
// This count is sent as "pages", while the roller count below is sent as "count".
KXVERSION_API int KxVersion_PostDeviceHistroyCountInfo(KxVersionMgr m, const char* n, const char* s,
                                                       const char* t, const char* f, int count) {
    return post_device(m, device_history_count, n, s, t, f, count);
}
KXVERSION_API int KxVersion_PostDeviceRollerCountInfo(KxVersionMgr m, const char* n, const char* s,
                                                      const char* t, const char* f, int count) {
    return post_device(m, device_roller_count, n, s, t, f, count);
}
KXVERSION_API int KxVersion_PostDevicePaperJamInfo(KxVersionMgr m, const char* n, const char* s,
                                                   const char* t, const char* f) {
    return post_device(m, device_paper_jam, n, s, t, f, 0);
}
// User reports depend on the report switch, not on the device one, and null texts are sent as
// empty.
KXVERSION_API int KxVersion_PostUserOpenInfo(KxVersionMgr m, const char* app, const char* oem) {
    return post_user(m, user_open, app, oem);
}
KXVERSION_API int KxVersion_PostUserCloseInfo(KxVersionMgr m, const char* app, const char* oem) {
    return post_user(m, user_close, app, oem);
}
KXVERSION_API int KxVersion_PostUserLoginInfo(KxVersionMgr m, const char* app, const char* oem) {
    return post_user(m, user_login, app, oem);
}
KXVERSION_API int KxVersion_PostUserLogoutInfo(KxVersionMgr m, const char* app, const char* oem) {
    return post_user(m, user_logout, app, oem);
}

}  // extern "C"
