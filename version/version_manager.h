// The update library's manager: the server switches and the worker that sends queued reports.
#pragma once

#include <atomic>
#include <cstdint>

#include "KxBase.h"
#include "KxVersion.h"

struct KxVersionMgr_ {
    KxLock lock = nullptr;  // guards the three switches only
    uint32_t collapseSwitch = 0;
    uint32_t reportSwitch = 0;
    uint32_t deviceInfoSwitch = 0;
    KxMsgPump pump = nullptr;
    KxThread worker = nullptr;
    KxEvent worker_done = nullptr;  // set when the worker's pump has ended
    // Raised when the manager's end waited long enough: the worker drops the
    // reports still queued and the request under way ends.
    std::atomic<bool> abandon{false};
};

namespace kx::version {

enum class gate { collapse, report, device_info };

// The switch's value under the manager's lock.
uint32_t switch_value(KxVersionMgr mgr, gate which);

// Sends one queued report on the worker (message ids 1 to 11); frees its record.
void send_queued_report(KxVersionMgr mgr, const KxMsg& msg);
// Frees a queued report's record without sending it.
void free_queued_report(const KxMsg& msg);

}  // namespace kx::version
