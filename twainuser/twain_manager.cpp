// The data source manager: binding it, the edition's sources, creating and destroying source objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <winhandles/global_memory.h>

#include "remembered_source.h"
#include "source_list_ui.h"
#include "twain_objects.h"

using namespace Twpp;

// Binds the TWAIN manager library at run time, collects the sources it reports that belong to this
// edition, and makes source objects. KxTwain_CreateDSM loads the library, opens the manager and
// fills the list that later calls count, name and choose from. The create calls differ just in how
// they choose an identity; create_source does the rest and records the object in the manager's
// created list. That list sets the teardown order, since the manager refuses to go while it holds
// an entry.
TW_HANDLE KxTwainDSM_::allocate(TW_UINT32 size) const {
    return memory.DSM_MemAllocate != nullptr ? memory.DSM_MemAllocate(size) : GlobalAlloc(GHND, size);
}

void* KxTwainDSM_::lock(TW_HANDLE handle) const {
    if (handle == nullptr) {
        return nullptr;
    }
    return memory.DSM_MemLock != nullptr ? memory.DSM_MemLock(handle) : GlobalLock(handle);
}

void KxTwainDSM_::unlock(TW_HANDLE handle) const {
    if (handle == nullptr) {
        return;
    }
    if (memory.DSM_MemUnlock != nullptr) {
        memory.DSM_MemUnlock(handle);
    } else {
        GlobalUnlock(handle);
    }
}

// Tests the same function table as allocate, so a block from DSM_MemAllocate goes back to
// DSM_MemFree and one from GlobalAlloc to GlobalFree; a handle must not cross between the two
// allocators.
void KxTwainDSM_::free(TW_HANDLE handle) const {
    if (handle == nullptr) {
        return;
    }
    if (memory.DSM_MemFree != nullptr) {
        memory.DSM_MemFree(handle);
    } else {
        GlobalFree(handle);
    }
}

namespace {

// This application as the manager and the sources see it: a TWAIN 2
// application that takes notifications through callbacks.
TW_IDENTITY application_identity() {
    TW_IDENTITY id{};
    id.Version.MajorNum = 3;
    id.Version.MinorNum = 8;
    id.Version.Language = 13;  // TWLG_USA
    id.Version.Country = 1;    // TWCY_USA
    std::strcpy(id.Version.Info, "3.8");
    id.ProtocolMajor = 2;
    id.ProtocolMinor = 4;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    std::strcpy(id.Manufacturer, "QERNA");
    std::strcpy(id.ProductFamily, "Generic");
    std::strcpy(id.ProductName, "ZoRader");
    return id;
}

// Only the edition's own sources of its generation are offered.
bool edition_source(const TW_IDENTITY& id) {
    return std::strncmp(id.ProductName, "Dornell", 7) == 0 && id.Version.MajorNum == 4;
}

// strnlen keeps the read inside the fixed array when a source fills it without a terminating zero.
std::string product_name(const TW_IDENTITY& id) { return std::string(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName)); }

// size counts the terminating zero: a 10-character name needs 11, and with 10 the result is 1 and
// buf stays untouched.
int copy_name(const TW_IDENTITY& id, char* buf, uint32_t size) {
    const std::string name = product_name(id);
    if (size < name.size() + 1) {
        return 1;
    }
    std::memcpy(buf, name.c_str(), name.size() + 1);
    return 0;
}

// Copies the identity, so the object does not depend on the manager's list afterwards. The name is
// remembered on creation, before any open, and KxTwain_CreateDefaultDS looks it up later.
int create_source(KxTwainDSM dsm, const TW_IDENTITY& id, KxTwainDS* out) {
    auto* ds = new KxTwainDS_;
    ds->owner = dsm;
    ds->identity = id;
    dsm->created.push_back(ds);
    kx::twainuser::remember_source(product_name(id));
    *out = ds;
    return 0;
}

}  // namespace

extern "C" {

KXTWAIN_API int KxTwain_CreateDSM(KxTwainWindow window, KxTwainDSM* out) {
    if (out == nullptr || window == nullptr) {
        return 3;
    }
    auto* dsm = new KxTwainDSM_;
    dsm->identity = application_identity();
    if (KxBase_CreateDll("libtwaindsm.so", &dsm->library) != 0 || dsm->library == nullptr) {
        delete dsm;
        return 1;
    }
    void* entry = nullptr;
    if (KxBase_GetDllProcAddress(dsm->library, "DSM_Entry", &entry) != 0 || entry == nullptr) {
        KxBase_DestroyDll(dsm->library);
        delete dsm;
        return 1;
    }
    dsm->entry = reinterpret_cast<DSMENTRYPROC>(entry);
    dsm->window = window;
    if (dsm->call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &dsm->window) != TWRC_SUCCESS) {
        KxBase_DestroyDll(dsm->library);
        delete dsm;
        return KXTWAIN_ERR_FAIL;
    }
    // A TWAIN 2 manager hands out its memory functions: what sources return is
    // freed with them, and what we give sources is allocated with them.
    dsm->memory.Size = sizeof dsm->memory;
    if (dsm->call(nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &dsm->memory) != TWRC_SUCCESS) {
        // After a refusal the pointers are all null again, even if the call wrote some, so the
        // memory members fall back to the Global functions together.
        dsm->memory = TW_ENTRYPOINT{};
    }
    TW_IDENTITY id{};
    // Any answer other than TWRC_SUCCESS ends the walk, the end of the list and a failure alike,
    // so a manager with no matching source still gives a usable handle with a count of 0.
    for (TW_UINT16 rc = dsm->call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
         rc = dsm->call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
        if (edition_source(id)) {
            dsm->sources.push_back(id);
        }
        // Cleared so that no field of the previous source shows through where the next answer
        // leaves one unset.
        id = TW_IDENTITY{};
    }
    *out = dsm;
    return 0;
}

KXTWAIN_API int KxTwain_DestroyDSM(KxTwainDSM dsm) {
    if (dsm == nullptr) {
        return 3;
    }
    // Each source object keeps a raw pointer to this manager and calls through it, so they all
    // have to be destroyed first.
    if (!dsm->created.empty()) {
        return 1;
    }
    dsm->sources.clear();
    // The manager is closed while its library is still loaded, since entry points into that
    // library.
    dsm->call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &dsm->window);
    KxBase_DestroyDll(dsm->library);
    delete dsm;
    return 0;
}

KXTWAIN_API int KxTwain_GetDSCount(KxTwainDSM dsm, int32_t* count) {
    if (dsm == nullptr || count == nullptr) {
        return 3;
    }
    *count = static_cast<int32_t>(dsm->sources.size());
    return 0;
}

KXTWAIN_API int KxTwain_GetDSNameWithIndex(KxTwainDSM dsm, uint32_t index, char* buf, uint32_t size) {
    if (dsm == nullptr || buf == nullptr || size == 0 || index >= dsm->sources.size()) {
        return 3;
    }
    return copy_name(dsm->sources[index], buf, size);
}

KXTWAIN_API int KxTwain_CreateDS(KxTwainDSM dsm, uint32_t index, KxTwainDS* out) {
    if (dsm == nullptr || out == nullptr || index >= dsm->sources.size()) {
        return 3;
    }
    return create_source(dsm, dsm->sources[index], out);
}

KXTWAIN_API int KxTwain_CreateDefaultDS(KxTwainDSM dsm, KxTwainDS* out) {
    if (dsm == nullptr || out == nullptr) {
        return 3;
    }
    if (dsm->sources.empty()) {
        return 1;
    }
    const std::string remembered = kx::twainuser::remembered_source();
    // When the remembered name matches none of the listed sources, the first one in the manager's
    // order is used instead; the check above guarantees that front() exists.
    const auto it = std::find_if(dsm->sources.begin(), dsm->sources.end(),
                                 [&](const TW_IDENTITY& id) { return product_name(id) == remembered; });
    return create_source(dsm, it != dsm->sources.end() ? *it : dsm->sources.front(), out);
}

KXTWAIN_API int KxTwain_CreateSelectedDS(KxTwainDSM dsm, KxTwainDS* out) {
    if (dsm == nullptr || out == nullptr) {
        return 3;
    }
    TW_IDENTITY chosen{};
    if (dsm->call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen) != TWRC_SUCCESS) {
        return KXTWAIN_ERR_NOSELECTION;
    }
    return create_source(dsm, chosen, out);
}

KXTWAIN_API int KxTwain_CreateSelectedDSEx(KxTwainDSM dsm, KxTwainDS* out) {
    if (dsm == nullptr || out == nullptr) {
        return 3;
    }
    const std::string remembered = kx::twainuser::remembered_source();
    TW_IDENTITY chosen{};
    kx::twainuser::choose_from_source_list(dsm->sources, remembered, dsm->window, chosen);
    // chosen starts zeroed, so an Id still 0 after the list means nothing was picked, and no
    // source object is made.
    if (chosen.Id == 0) {
        return KXTWAIN_ERR_NOSELECTION;
    }
    return create_source(dsm, chosen, out);
}

KXTWAIN_API int KxTwain_DestroyDS(KxTwainDS ds) {
    if (ds == nullptr) {
        return 3;
    }
    // Closing ends the transfer thread, which works on ds, and so has to come before the delete.
    if (ds->open) {
        KxTwain_CloseDS(ds);
    }
    auto& created = ds->owner->created;
    created.erase(std::remove(created.begin(), created.end(), ds), created.end());
    delete ds;
    return 0;
}

KXTWAIN_API int KxTwain_GetDSName(KxTwainDS ds, char* buf, uint32_t size) {
    if (ds == nullptr || buf == nullptr || size == 0) {
        return 3;
    }
    return copy_name(ds->identity, buf, size);
}

}  // extern "C"
