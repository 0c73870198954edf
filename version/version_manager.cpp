// The update library's manager: creation, the worker, the switches and the manager's end.
#include "version_manager.h"

#include <cjson/cJSON.h>
#include <curl/curl.h>

#include "http_exchange.h"

namespace kx::version {
namespace {

// How long the manager's end lets the worker send what is queued: long enough
// for a reachable server, short enough that a stalled one cannot hold the
// program's exit.
constexpr unsigned drain_limit_ms = 10000;

uint32_t member_number(const cJSON* data, const char* name, uint32_t fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(data, name);
    return cJSON_IsNumber(item) ? static_cast<uint32_t>(item->valueint) : fallback;
}

void handle_message(KxMsgPump, const KxMsg* msg, void* param) {
    auto* mgr = static_cast<KxVersionMgr>(param);
    if (mgr->abandon.load()) {
        free_queued_report(*msg);
        KxBase_WriteInfo(KXBASE_INFOTYPE_WARNING, "report %u dropped: the manager is closing", msg->id);
        return;
    }
    send_queued_report(mgr, *msg);
}

void worker(KxThread, void* param) {
    auto* mgr = static_cast<KxVersionMgr>(param);
    uint32_t collapse = 0, report = 0, device = 0;
    http_request request;
    request.path = "/api/ver/setting";
    request.abandon = &mgr->abandon;
    // The switches the reply holds count even when its "code" says no.
    exchange(request, [&](const cJSON* data) {
        if (cJSON_IsObject(data)) {
            collapse = member_number(data, "collapse_switch", collapse);
            report = member_number(data, "report_switch", report);
            device = member_number(data, "device_info_switch", device);
        }
    });
    KxBase_EnterLock(mgr->lock);
    mgr->collapseSwitch = collapse;
    mgr->reportSwitch = report;
    mgr->deviceInfoSwitch = device;
    KxBase_LeaveLock(mgr->lock);
    KxBase_RunMsgPump(mgr->pump, handle_message, mgr);
    KxBase_SetEvent(mgr->worker_done);
}

}  // namespace

uint32_t switch_value(KxVersionMgr mgr, gate which) {
    KxBase_EnterLock(mgr->lock);
    const uint32_t value = which == gate::collapse ? mgr->collapseSwitch
                           : which == gate::report ? mgr->reportSwitch
                                                   : mgr->deviceInfoSwitch;
    KxBase_LeaveLock(mgr->lock);
    return value;
}

}  // namespace kx::version

using namespace kx::version;

extern "C" {

KXVERSION_API int KxVersion_CreateMgr(KxVersionMgr* out) {
    if (out == nullptr) {
        return 3;
    }
    auto* mgr = new KxVersionMgr_;
    KxBase_CreateLock(&mgr->lock);
    curl_global_init(CURL_GLOBAL_ALL);
    KxBase_CreateMsgPump(&mgr->pump);
    KxBase_CreateEvent(1, 0, &mgr->worker_done);
    KxBase_OpenThread(worker, mgr, &mgr->worker);
    *out = mgr;
    return 0;
}

KXVERSION_API int KxVersion_DestroyMgr(KxVersionMgr mgr) {
    if (mgr == nullptr) {
        return 3;
    }
    // The quit message goes behind every report already queued; later posts
    // are refused.
    KxBase_ExitMsgPump(mgr->pump);
    if (KxBase_WaitEventTimeout(mgr->worker_done, drain_limit_ms) != 0) {
        mgr->abandon.store(true);
    }
    KxBase_CloseThread(mgr->worker);
    KxBase_DestroyEvent(mgr->worker_done);
    KxBase_DestroyMsgPump(mgr->pump);
    curl_global_cleanup();
    KxBase_DestroyLock(mgr->lock);
    delete mgr;
    return 0;
}

KXVERSION_API int KxVersion_GetServerConfig(KxVersionMgr mgr, KxVersionServerConfig* config) {
    if (mgr == nullptr || config == nullptr) {
        return 3;
    }
    KxBase_EnterLock(mgr->lock);
    config->collapseSwitch = mgr->collapseSwitch;
    config->reportSwitch = mgr->reportSwitch;
    config->deviceInfoSwitch = mgr->deviceInfoSwitch;
    KxBase_LeaveLock(mgr->lock);
    return 0;
}

}  // extern "C"
