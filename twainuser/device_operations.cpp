// The device's custom operations: its information, login and logout, the roller counter and the logs.
#include <cstring>
#include <string>

#include "twain_objects.h"

using namespace Twpp;

namespace {

// Reads device details and runs device commands through custom TWAIN capabilities, whose ids lie
// above 0x8000. Reading goes through returned_value, which asks the source for a one-value
// container and frees it on destruction; sending goes through send, which allocates, fills,
// passes, wipes and frees a container of the library's own. The exports check their arguments
// before touching the source, answering 3 for bad ones, and otherwise turn the outcome into the
// library's result codes.
constexpr TW_UINT16 cap_total_count = 0x8849, cap_driver_version = 0x884A, cap_company = 0x884B,
                    cap_copyright = 0x884C, cap_company_url = 0x884D, cap_company_tel = 0x884E,
                    cap_company_address = 0x884F, cap_company_gps = 0x8850, cap_vid = 0x8852, cap_pid = 0x8853,
                    cap_device_name = 0x8854, cap_model = 0x8855, cap_serial = 0x8856, cap_firmware = 0x8857,
                    cap_ip = 0x8858, cap_mac = 0x8859, cap_login = 0x9900, cap_logout = 0x9901,
                    cap_roller_count = 0x9902, cap_driver_log = 0x9903, cap_device_log = 0x9904;

// The record of a login or logout: a TW_ARRAY of two TW_STR32 items.
constexpr size_t str32_size = sizeof(TW_STR32);
// The fields follow each other without padding: item type at byte 0, count at 2, the first text at
// 6 and the second at 40.
constexpr size_t login_record_size = 6 + 2 * str32_size;
static_assert(login_record_size == 74, "item type, count and two 34-byte texts");

// A one-value container the source returned; freed when this goes.
class returned_value {
public:
    // The source allocates the container and this object owns it from here on. A value is usable
    // only if the call succeeded, the memory could be locked and the container really is a
    // one-value one.
    returned_value(KxTwainDS ds, TW_UINT16 id) : ds_(ds) {
        TW_CAPABILITY cap{id, TWON_ONEVALUE, nullptr};
        ok_ = ds->call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) == TWRC_SUCCESS;
        handle_ = cap.hContainer;
        bytes_ = static_cast<const unsigned char*>(ds->owner->lock(handle_));
        ok_ = ok_ && bytes_ != nullptr && cap.ConType == TWON_ONEVALUE;
    }
    ~returned_value() {
        ds_->owner->unlock(handle_);
        ds_->owner->free(handle_);
    }
    // A copy would unlock and free the same handle twice.
    returned_value(const returned_value&) = delete;
    returned_value& operator=(const returned_value&) = delete;

    bool refused() const { return !ok_; }
    // A refused value answers 0xFFFF, which matches none of the types the readers test for, so
    // they need no separate check.
    TW_UINT16 type() const { return ok_ ? reinterpret_cast<const TW_ONEVALUE*>(bytes_)->ItemType : 0xFFFF; }
    // The item starts right after the two-byte type, so it may be misaligned for a 32-bit read;
    // the readers therefore copy it with memcpy. Valid only when the value was not refused.
    const unsigned char* item() const { return bytes_ + 2; }

private:
    KxTwainDS ds_;
    TW_HANDLE handle_ = nullptr;
    const unsigned char* bytes_ = nullptr;
    bool ok_ = false;
};

// Takes signed types only and widens them with their sign, so an INT16 of -2 becomes 0xFFFFFFFE. A
// refusal or any other type leaves the field as it was.
void read_number(KxTwainDS ds, TW_UINT16 id, uint32_t& field) {
    const returned_value value(ds, id);
    switch (value.type()) {
        case TWTY_INT8: field = static_cast<uint32_t>(static_cast<int8_t>(value.item()[0])); break;
        case TWTY_INT16: {
            int16_t v;
            std::memcpy(&v, value.item(), sizeof v);
            field = static_cast<uint32_t>(static_cast<int32_t>(v));
            break;
        }
        case TWTY_INT32: std::memcpy(&field, value.item(), sizeof field); break;
        default: break;
    }
}

// A text is copied only when it fits its field whole; a longer one leaves it empty.
template <size_t N> void read_text(KxTwainDS ds, TW_UINT16 id, char (&field)[N]) {
    const returned_value value(ds, id);
    if (value.type() != TWTY_STR255) {
        return;
    }
    const auto* text = reinterpret_cast<const char*>(value.item());
    // The search is bounded by the 256 bytes of a TW_STR255, so an unterminated text counts as 256
    // long and is rejected even by a 256-byte field. A 32-byte field takes at most 31 characters.
    const size_t length = strnlen(text, sizeof(TW_STR255));
    if (length < N) {
        std::memcpy(field, text, length);
        field[length] = '\0';
    }
}

// Sends a container the library fills; the result as the exports give it.
template <typename Fill>
int send(KxTwainDS ds, TW_UINT16 msg, TW_UINT16 id, TW_UINT16 container, size_t size, Fill fill) {
    // The fill callback must stay within size, as nothing here checks what it writes. Failing to
    // get or lock memory gives 1, before the source is asked.
    TW_HANDLE handle = ds->owner->allocate(static_cast<TW_UINT32>(size));
    if (handle == nullptr) {
        return 1;
    }
    auto* bytes = static_cast<unsigned char*>(ds->owner->lock(handle));
    if (bytes == nullptr) {
        ds->owner->free(handle);
        return 1;
    }
    fill(bytes);
    ds->owner->unlock(handle);
    TW_CAPABILITY cap{id, container, handle};
    const TW_UINT16 rc = ds->call(DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    // The container may hold a password: nothing of it stays in freed memory.
    if ((bytes = static_cast<unsigned char*>(ds->owner->lock(handle))) != nullptr) {
        std::memset(bytes, 0, size);
        ds->owner->unlock(handle);
    }
    ds->owner->free(handle);
    // Only plain success counts; a source answering TWRC_CHECKSTATUS is reported as a failure too.
    return rc == TWRC_SUCCESS ? 0 : KXTWAIN_ERR_FAIL;
}

// Copies both texts with their terminators and without checking, so callers must ensure each is
// shorter than str32_size.
int send_texts(KxTwainDS ds, TW_UINT16 id, const char* first, const char* second) {
    return send(ds, MSG_SET, id, TWON_ARRAY, login_record_size, [&](unsigned char* p) {
        const TW_UINT16 type = TWTY_STR32;
        const TW_UINT32 count = 2;
        std::memcpy(p, &type, 2);
        std::memcpy(p + 2, &count, 4);
        std::memcpy(p + 6, first, std::strlen(first) + 1);
        std::memcpy(p + 6 + str32_size, second, std::strlen(second) + 1);
    });
}

int reset(KxTwainDS ds, TW_UINT16 id, TW_UINT16 item_type) {
    // A text item needs 2 + 256 = 258 bytes, more than TW_ONEVALUE with its 32-bit item provides.
    const size_t size = item_type == TWTY_STR255 ? 2 + sizeof(TW_STR255) : sizeof(TW_ONEVALUE);
    return send(ds, MSG_RESET, id, TWON_ONEVALUE, size, [&](unsigned char* p) { std::memcpy(p, &item_type, 2); });
}

int log_into_file(KxTwainDS ds, TW_UINT16 id, const char* file) {
    // The longest accepted name has 255 characters, which with its terminator exactly fills the
    // item.
    if (file == nullptr || std::strlen(file) >= sizeof(TW_STR255)) {
        return 3;
    }
    // Although this is a get, the container goes in already filled: it carries the file name to
    // the source.
    return send(ds, MSG_GETCURRENT, id, TWON_ONEVALUE, 2 + sizeof(TW_STR255), [&](unsigned char* p) {
        const TW_UINT16 type = TWTY_STR255;
        std::memcpy(p, &type, 2);
        std::memcpy(p + 2, file, std::strlen(file) + 1);
    });
}

}  // namespace

extern "C" {

KXTWAIN_API int KxTwain_GetDSDeviceCustomInfo(KxTwainDS ds, KxTwainDeviceCustomInfo* info) {
    if (ds == nullptr || info == nullptr) {
        return 3;
    }
    // The readers leave a field alone when its value is refused or unsuitable, so clearing first
    // makes zero or an empty text mean not available. The result is 0 even if every item was
    // refused.
    std::memset(info, 0, sizeof *info);
    read_number(ds, cap_vid, info->vid);
    read_number(ds, cap_pid, info->pid);
    read_text(ds, cap_serial, info->sn);
    read_text(ds, cap_model, info->model);
    read_text(ds, cap_firmware, info->fwVersion);
    read_text(ds, cap_ip, info->ip);
    read_text(ds, cap_mac, info->mac);
    read_text(ds, cap_driver_version, info->drvVersion);
    read_text(ds, cap_company, info->company);
    read_text(ds, cap_copyright, info->copyright);
    read_text(ds, cap_company_url, info->url);
    read_text(ds, cap_company_tel, info->tel);
    read_text(ds, cap_company_address, info->addr);
    read_text(ds, cap_company_gps, info->gps);
    read_number(ds, cap_roller_count, info->rollerCount);
    read_number(ds, cap_total_count, info->totalCount);
    return 0;
}

KXTWAIN_API int KxTwain_GetDSDeviceName(KxTwainDS ds, char* buf, uint32_t size) {
    if (ds == nullptr || buf == nullptr || size == 0) {
        return 3;
    }
    const returned_value value(ds, cap_device_name);
    // Refusal and a value of the wrong type give different results here, unlike in the information
    // record, where both just leave a field empty.
    if (value.refused()) {
        return KXTWAIN_ERR_FAIL;
    }
    if (value.type() != TWTY_STR255) {
        return 1;
    }
    const auto* text = reinterpret_cast<const char*>(value.item());
    const size_t length = strnlen(text, sizeof(TW_STR255));
    // The terminator needs room as well: a 10-character name needs a size of at least 11. A buffer
    // too small is left untouched.
    if (length >= size) {
        return 3;
    }
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return 0;
}

KXTWAIN_API int KxTwain_LoginDS(KxTwainDS ds, const char* user, const char* password) {
    // Checked here because send_texts copies unchecked; 33 characters is the longest text that
    // fits with its terminator.
    if (ds == nullptr || user == nullptr || password == nullptr || std::strlen(user) >= str32_size ||
        std::strlen(password) >= str32_size) {
        return 3;
    }
    return send_texts(ds, cap_login, user, password);
}

KXTWAIN_API int KxTwain_LogoutDS(KxTwainDS ds) {
    return ds == nullptr ? 3 : send_texts(ds, cap_logout, "", "");
}

KXTWAIN_API int KxTwain_ClearDSRollerCount(KxTwainDS ds) {
    return ds == nullptr ? 3 : reset(ds, cap_roller_count, TWTY_INT32);
}

KXTWAIN_API int KxTwain_GetDSDriverLog(KxTwainDS ds, const char* fileName) {
    return ds == nullptr ? 3 : log_into_file(ds, cap_driver_log, fileName);
}

KXTWAIN_API int KxTwain_GetDSDeviceLog(KxTwainDS ds, const char* fileName) {
    return ds == nullptr ? 3 : log_into_file(ds, cap_device_log, fileName);
}

// Uses the same capability id as fetching the log; the message, MSG_RESET instead of
// MSG_GETCURRENT, makes it a clear.
KXTWAIN_API int KxTwain_ClearDSDriverLog(KxTwainDS ds) {
    return ds == nullptr ? 3 : reset(ds, cap_driver_log, TWTY_STR255);
}

KXTWAIN_API int KxTwain_ClearDSDeviceLog(KxTwainDS ds) {
    return ds == nullptr ? 3 : reset(ds, cap_device_log, TWTY_STR255);
}

}  // extern "C"
