// Data sources: open and close, enabling with or without the interface, the transfer thread.
#include <cstring>

#include "native_image.h"
#include "twain_objects.h"

using namespace Twpp;

namespace {

using enablement = KxTwainDS_::enablement;

enablement current(KxTwainDS ds) {
    std::lock_guard<std::mutex> hold(ds->lock);
    return ds->enabled;
}

void store(KxTwainDS ds, const enablement& e) {
    std::lock_guard<std::mutex> hold(ds->lock);
    ds->enabled = e;
}

// The manager calls this on the source's thread; it only records and wakes
// the transfer thread, and never calls back into the source from there.
TW_UINT16 notification(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF ref) {
    auto* ds = static_cast<KxTwainDS>(ref);
    if (msg == MSG_XFERREADY) {
        ds->transfer_ready = true;
        KxBase_SetEvent(ds->transfer_event);
    } else if (msg == MSG_CLOSEDSREQ) {
        ds->close_requested = true;
        KxBase_SetEvent(ds->transfer_event);
    }
    return TWRC_SUCCESS;
}

TW_UINT16 enable(KxTwainDS ds, TW_UINT16 msg, bool show_ui, KxTwainWindow parent) {
    TW_USERINTERFACE ui{};
    ui.ShowUI = show_ui ? 1 : 0;
    ui.ModalUI = 0;
    ui.hParent = parent;
    return ds->call(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
}

// A one-value capability of 16-bit integer type, in the manager's memory.
TW_UINT16 set_transfer_count(KxTwainDS ds, int32_t count, bool& allocated) {
    TW_HANDLE handle = ds->owner->allocate(sizeof(TW_ONEVALUE));
    allocated = handle != nullptr;
    if (!allocated) {
        return TWRC_FAILURE;
    }
    auto* one = static_cast<TW_ONEVALUE*>(ds->owner->lock(handle));
    if (one == nullptr) {
        ds->owner->free(handle);
        return TWRC_FAILURE;
    }
    one->ItemType = TWTY_INT16;
    const int16_t value = static_cast<int16_t>(count);
    std::memcpy(&one->Item, &value, sizeof value);
    ds->owner->unlock(handle);
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, handle};
    const TW_UINT16 rc = ds->call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    ds->owner->free(handle);
    return rc;
}

// An enable's claim on the close request: one of an earlier enable is not
// the new one's, but while the enable is refused the source stays enabled as
// before, and a request that came for that stays pending (and wakes the
// transfer thread, which may have looked before it was taken away).
class close_request_claim {
public:
    explicit close_request_claim(KxTwainDS ds) : ds_(ds), pending_(ds->close_requested.exchange(false)) {}
    ~close_request_claim() {
        if (pending_ && !enabled_) {
            ds_->close_requested = true;
            KxBase_SetEvent(ds_->transfer_event);
        }
    }
    close_request_claim(const close_request_claim&) = delete;
    close_request_claim& operator=(const close_request_claim&) = delete;
    void enabled() { enabled_ = true; }

private:
    KxTwainDS ds_;
    bool pending_;
    bool enabled_ = false;
};

// The disable itself; control held.
void disable_held(KxTwainDS ds) {
    const enablement e = current(ds);
    enable(ds, MSG_DISABLEDS, e.show_ui, e.parent);
    if (e.single_scan) {
        bool allocated = false;
        set_transfer_count(ds, e.saved_count, allocated);
    }
    store(ds, enablement{});
}

// The condition of a refused transfer call when it tells how the scan ended:
// a device fault ends the burst with it. A sequence error only says the
// source has left the transfer states (after its close request).
TW_UINT16 fault_of(KxTwainDS ds) {
    TW_STATUS status{};
    if (ds->call(DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) {
        return TWCC_SUCCESS;
    }
    return status.ConditionCode == TWCC_SEQERROR ? TWCC_SUCCESS : status.ConditionCode;
}

// One burst: every page the source has, each handed over as an image. The
// end event carries the condition of a fault that ended the burst.
void transfer_pages(KxTwainDS ds) {
    enablement e = current(ds);
    if (e.event_func != nullptr) {
        e.event_func(ds, 1, e.event_param);
    }
    TW_UINT16 fault = TWCC_SUCCESS;
    for (;;) {
        TW_IMAGEINFO info{};
        const TW_UINT16 described = ds->call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
        if (described == TWRC_SUCCESS) {
            TW_HANDLE handle = nullptr;
            const TW_UINT16 rc = ds->call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
            if (rc == TWRC_XFERDONE) {
                KxImage image = kx::twainuser::image_from_native(*ds->owner, handle);
                ds->owner->free(handle);
                if (image != nullptr) {
                    e = current(ds);
                    if (e.image_func != nullptr) {
                        e.image_func(ds, image, e.image_param);
                    }
                    KxBase_DestroyImage(image);
                }
            } else if (rc == TWRC_FAILURE && fault == TWCC_SUCCESS) {
                fault = fault_of(ds);
            }
        } else if (described == TWRC_FAILURE && fault == TWCC_SUCCESS) {
            fault = fault_of(ds);
        }
        TW_PENDINGXFERS pending{};
        const TW_UINT16 ended = ds->call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (ended == TWRC_FAILURE && fault == TWCC_SUCCESS) {
            fault = fault_of(ds);
        }
        if (ended != TWRC_SUCCESS || pending.Count == 0) {
            break;
        }
    }
    e = current(ds);
    if (e.event_func != nullptr) {
        e.event_func(ds, 2u | static_cast<uint32_t>(fault) << 16, e.event_param);
    }
}

void transfer_thread(KxThread, void* param) {
    auto* ds = static_cast<KxTwainDS>(param);
    while (!ds->stop) {
        KxBase_WaitEvent(ds->transfer_event);
        if (ds->stop) {
            break;
        }
        if (ds->transfer_ready.exchange(false)) {
            transfer_pages(ds);
        }
        // A close request is served here, after the burst under way, so the
        // source never sees a control call while a transfer call runs. A
        // disable of the caller's in the meantime has answered it already.
        if (ds->close_requested) {
            std::lock_guard<std::mutex> hold(ds->control);
            if (ds->close_requested.exchange(false)) {
                disable_held(ds);
            }
        }
    }
}

}  // namespace

namespace kx::twainuser {

void disable_source(KxTwainDS ds) {
    std::lock_guard<std::mutex> hold(ds->control);
    ds->close_requested = false;
    disable_held(ds);
}

}  // namespace kx::twainuser

extern "C" {

KXTWAIN_API int KxTwain_OpenDS(KxTwainDS ds) {
    if (ds == nullptr) {
        return 3;
    }
    if (ds->open || ds->owner->call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &ds->identity) != TWRC_SUCCESS) {
        return KXTWAIN_ERR_FAIL;
    }
    TW_CALLBACK2 callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(notification);
    callback.RefCon = reinterpret_cast<TW_UINTPTR>(ds);
    ds->call(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback);
    KxBase_CreateEvent(0, 0, &ds->transfer_event);
    ds->stop = false;
    ds->transfer_ready = false;
    ds->close_requested = false;
    KxBase_OpenThread(transfer_thread, ds, &ds->transfer_thread);
    ds->open = true;
    return 0;
}

KXTWAIN_API int KxTwain_CloseDS(KxTwainDS ds) {
    if (ds == nullptr) {
        return 3;
    }
    if (!ds->open) {
        return KXTWAIN_ERR_FAIL;
    }
    kx::twainuser::disable_source(ds);
    // The transfer thread ends before the source closes: neither a burst still
    // under way nor a close request it serves meets the close.
    ds->stop = true;
    KxBase_SetEvent(ds->transfer_event);
    KxBase_CloseThread(ds->transfer_thread);
    ds->transfer_thread = nullptr;
    ds->owner->call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &ds->identity);
    // Notifications may come until the source has closed: it ends the threads that send them.
    KxBase_DestroyEvent(ds->transfer_event);
    ds->transfer_event = nullptr;
    ds->open = false;
    return 0;
}

KXTWAIN_API int KxTwain_EnableDS(KxTwainDS ds, int32_t showUI, KxTwainWindow parent, KxTwainDSEventFunc eventFunc,
                                 void* eventParam, KxTwainDSImageFunc imageFunc, void* imageParam) {
    if (ds == nullptr) {
        return 3;
    }
    std::lock_guard<std::mutex> hold(ds->control);
    close_request_claim claim(ds);
    // Stored before the source starts: without its interface it may report
    // pages before the enable call has even returned.
    const enablement before = current(ds);
    enablement e;
    e.show_ui = showUI != 0;
    e.parent = parent;
    e.event_func = eventFunc;
    e.event_param = eventParam;
    e.image_func = imageFunc;
    e.image_param = imageParam;
    store(ds, e);
    if (enable(ds, MSG_ENABLEDS, e.show_ui, parent) != TWRC_SUCCESS) {
        store(ds, before);
        return KXTWAIN_ERR_FAIL;
    }
    claim.enabled();
    return 0;
}

KXTWAIN_API int KxTwain_EnableDSUIOnly(KxTwainDS ds, KxTwainWindow parent, KxTwainDSEventFunc eventFunc,
                                       void* eventParam) {
    if (ds == nullptr) {
        return 3;
    }
    std::lock_guard<std::mutex> hold(ds->control);
    close_request_claim claim(ds);
    const enablement before = current(ds);
    enablement e;
    e.show_ui = true;
    e.parent = parent;
    e.event_func = eventFunc;
    e.event_param = eventParam;
    store(ds, e);
    if (enable(ds, MSG_ENABLEDSUIONLY, true, parent) != TWRC_SUCCESS) {
        store(ds, before);
        TW_STATUS status{};
        ds->call(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode == TWCC_CHECKDEVICEONLINE ? KXTWAIN_ERR_DEVICEOFFLINE : KXTWAIN_ERR_FAIL;
    }
    claim.enabled();
    return 0;
}

KXTWAIN_API int KxTwain_EnableDSWithSingleScan(KxTwainDS ds, KxTwainWindow parent, KxTwainDSEventFunc eventFunc,
                                               void* eventParam, KxTwainDSImageFunc imageFunc, void* imageParam) {
    if (ds == nullptr) {
        return 3;
    }
    std::lock_guard<std::mutex> hold(ds->control);
    close_request_claim claim(ds);
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, nullptr};
    if (ds->call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) != TWRC_SUCCESS) {
        return KXTWAIN_ERR_FAIL;
    }
    int32_t saved = 0;
    bool readable = false;
    const auto* one = static_cast<const TW_ONEVALUE*>(ds->owner->lock(cap.hContainer));
    if (one != nullptr && cap.ConType == TWON_ONEVALUE) {
        readable = true;
        if (one->ItemType == TWTY_INT8) {
            int8_t v;
            std::memcpy(&v, &one->Item, sizeof v);
            saved = v;
        } else if (one->ItemType == TWTY_INT16) {
            int16_t v;
            std::memcpy(&v, &one->Item, sizeof v);
            saved = v;
        } else if (one->ItemType == TWTY_INT32) {
            std::memcpy(&saved, &one->Item, sizeof saved);
        } else {
            readable = false;
        }
    }
    ds->owner->unlock(cap.hContainer);
    ds->owner->free(cap.hContainer);
    if (!readable) {
        return 1;
    }
    bool allocated = false;
    if (set_transfer_count(ds, 1, allocated) != TWRC_SUCCESS) {
        return allocated ? KXTWAIN_ERR_FAIL : 1;
    }
    const enablement before = current(ds);
    enablement e;
    e.single_scan = true;
    e.saved_count = saved;
    e.parent = parent;
    e.event_func = eventFunc;
    e.event_param = eventParam;
    e.image_func = imageFunc;
    e.image_param = imageParam;
    store(ds, e);
    if (enable(ds, MSG_ENABLEDS, false, parent) != TWRC_SUCCESS) {
        store(ds, before);
        return KXTWAIN_ERR_FAIL;
    }
    claim.enabled();
    return 0;
}

KXTWAIN_API int KxTwain_DisableDS(KxTwainDS ds) {
    if (ds == nullptr) {
        return 3;
    }
    kx::twainuser::disable_source(ds);
    return 0;
}

}  // extern "C"
