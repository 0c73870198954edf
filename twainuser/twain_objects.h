// The manager and data-source objects behind the library's handles.
#pragma once

#include <twain/twain_types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "KxTwain.h"

struct KxTwainDSM_ {
    KxDll library = nullptr;
    Twpp::DSMENTRYPROC entry = nullptr;
    Twpp::TW_IDENTITY identity{};       // this application; the origin of every call
    KxTwainWindow window = nullptr;
    Twpp::TW_ENTRYPOINT memory{};       // the manager's memory functions
    std::vector<Twpp::TW_IDENTITY> sources;  // the edition's sources, in the manager's order
    std::vector<KxTwainDS> created;

    Twpp::TW_UINT16 call(Twpp::TW_IDENTITY* dest, Twpp::TW_UINT32 dg, Twpp::TW_UINT16 dat, Twpp::TW_UINT16 msg,
                         void* data) {
        return entry(&identity, dest, dg, dat, msg, data);
    }
    // Memory handed to a source or received from one.
    Twpp::TW_HANDLE allocate(Twpp::TW_UINT32 size) const;
    void free(Twpp::TW_HANDLE handle) const;
    // The bytes of a block; null for a null handle.
    void* lock(Twpp::TW_HANDLE handle) const;
    void unlock(Twpp::TW_HANDLE handle) const;
};

struct KxTwainDS_ {
    KxTwainDSM owner = nullptr;
    Twpp::TW_IDENTITY identity{};
    bool open = false;

    // What an enable stored; guarded by lock, since the transfer thread reads
    // it while the caller's thread (or a close request) clears it.
    struct enablement {
        bool single_scan = false;
        int32_t saved_count = -1;
        bool show_ui = false;
        KxTwainWindow parent = nullptr;
        KxTwainDSEventFunc event_func = nullptr;
        void* event_param = nullptr;
        KxTwainDSImageFunc image_func = nullptr;
        void* image_param = nullptr;
    };
    std::mutex lock;
    enablement enabled;

    // One change of the source's state at a time: the caller's enables,
    // disables and close, and the transfer thread's answer to a close
    // request. Never held while waiting for the transfer thread.
    std::mutex control;

    KxEvent transfer_event = nullptr;
    KxThread transfer_thread = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> transfer_ready{false};
    std::atomic<bool> close_requested{false};

    Twpp::TW_UINT16 call(Twpp::TW_UINT32 dg, Twpp::TW_UINT16 dat, Twpp::TW_UINT16 msg, void* data) {
        return owner->call(&identity, dg, dat, msg, data);
    }
};

namespace kx::twainuser {

// Disables the source: the transfer count of a single-sheet scan goes back,
// and a close request not yet served is answered by it.
void disable_source(KxTwainDS ds);

}  // namespace kx::twainuser
