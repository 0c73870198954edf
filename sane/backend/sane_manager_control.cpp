// The actions of control_option.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixed_ids.h"
#include "frontend_conventions.h"
#include "option_value_text.h"
#include "sane_log.h"
#include "sane_manager.h"

namespace {

// When this holds, option is cast back to a const char*, so a caller must pass a terminated name
// that stays valid for the whole call.
bool is_name(uintptr_t option) { return option >= 0x10000; }

// A frontend's string buffer: at most room bytes, always terminated.
struct bounded_buffer {
  void* buffer;
  int room;
};

// Has the value_writer signature, so get_value can call it. The size argument is ignored: the
// value is text, and the limit comes from the bounded_buffer that destination points to.
void bounded_text_writer(const void* value, int, void* destination) {
  const auto* d = static_cast<const bounded_buffer*>(destination);
  copy_bounded_text(static_cast<const char*>(value), d->room, d->buffer);
}

// Copies a default value block into a frontend's buffer.
void copy_default(const void* block, int size, const SANE_Option_Descriptor* d, void* value) {
  // Text is bounded by the descriptor's size, whatever the size of the block. For other types, and
  // when there is no descriptor, value must have room for size bytes.
  if (d && d->type == SANE_TYPE_STRING)
    copy_bounded_text(static_cast<const char*>(block), d->size, value);
  else
    memcpy(value, block, static_cast<size_t>(size));
}

std::string option_label(uintptr_t option) {
  if (is_name(option)) return reinterpret_cast<const char*>(option);
  return std::to_string(static_cast<int>(option));
}

}  // namespace

// Serves the driver log first, then finds the device and answers the three reading actions here.
// Both setting actions end in set_value; for plain frontends this method adds the custom area
// switch and the translation of standard value names around it.
int sane_manager::control_option(SANE_Handle handle, uintptr_t option, int action, void* value,
                                 SANE_Int* info) {
  // The driver's log needs no device.
  if (option == SANE_OPT_ID_DRIVER_LOG ||
      (is_name(option) && strcmp(reinterpret_cast<const char*>(option), "drv-log") == 0)) {
    // The log is handled before the lock is taken and before the device lookup. Its length is this
    // fixed 255, since no descriptor is consulted on this path.
    int size = 255;
    kx_scanner* driver = to_driver_handle(handle);
    if (action == SANE_ACTION_GET_VALUE)
      return to_sane_status(kx_scanner_get_parameter(driver, "drv-log", value, &size, nullptr));
    if (action == SANE_ACTION_SET_VALUE)
      return to_sane_status(kx_scanner_set_parameter(driver, "drv-log", value, &size));
    return SANE_STATUS_INVAL;
  }

  // The mutex is recursive, so methods called below that lock it themselves can do so again on
  // this thread.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  opened_device* device = device_of(handle);
  if (!device) return SANE_STATUS_INVAL;
  // Only the reading actions need a buffer in every case. A null value stays legal for setting:
  // SET_AUTO then uses the default block, and a button has no value at all.
  if (!value && (action == SANE_ACTION_GET_VALUE || action == SANE_ACTION_GET_DEFAULT_VALUE ||
                 action == SANE_ACTION_GET_FIX_ID))
    return SANE_STATUS_INVAL;
  // A lost device is reported with the driver's own code, without going through to_sane_status,
  // and before any action is tried.
  if (kx_scanner_get_status(device->driver) == SCANNER_ERR_DEVICE_NOT_FOUND)
    return SCANNER_ERR_DEVICE_NOT_FOUND;

  // The entry stays null for option 0 and for options that cached_entry does not know. The
  // branches below therefore test d or entry before they look among the added options.
  option_entry* entry = option ? cached_entry(*device, option) : nullptr;
  const SANE_Option_Descriptor* d = entry ? &entry->record->d : nullptr;
  const bool no_value = d && (d->type == SANE_TYPE_BUTTON || d->type == SANE_TYPE_GROUP);

  if (action == SANE_ACTION_GET_VALUE) {
    if (info) *info = 0;
    if (option == 0) {
      const int count = option_count(*device, true);
      *static_cast<SANE_Int*>(value) = count;
      sane_log(2, "get option count = %d.\n", count);
      return SANE_STATUS_GOOD;
    }
    if (no_value) return SANE_STATUS_UNSUPPORTED;
    // An added option is shown through the driver option it stands on: that option's current value
    // is read as bytes, and from_target_text turns them into the added option's own form.
    if (!d && device->added) {
      added_option* a = is_name(option) ? device->added->find(reinterpret_cast<const char*>(option))
                                        : device->added->find(static_cast<int>(option));
      if (a) {
        std::vector<char> bytes;
        int type = 0, size = 0;
        std::string title;
        if (read_current(*device, static_cast<uintptr_t>(a->target_number), &bytes, &type, &title, &size))
          device->added->from_target_text(*a, bytes.data(), value);
        return SANE_STATUS_GOOD;
      }
    }
    bool read;
    if (d && d->type == SANE_TYPE_STRING) {
      // The driver's text is cut to the size the descriptor announces, because a frontend
      // allocates its buffer by that size.
      bounded_buffer out{value, d->size};
      read = get_value(device->driver, option, bounded_text_writer, &out);
      // device->added exists only for devices opened without an event callback, so only those
      // frontends see standard names. The translated name is written over the driver's text in the
      // same buffer.
      if (read && device->added && has_standard_values(entry->name))
        copy_bounded_text(to_standard_value(static_cast<const char*>(value)).c_str(), d->size, value);
    } else {
      read = get_value(device->driver, option, copy_value_writer, value);
    }
    return read ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR;
  }

  if (action == SANE_ACTION_GET_DEFAULT_VALUE) {
    if (no_value) return SANE_STATUS_UNSUPPORTED;
    int size = 0;
    // The block is malloc'ed and belongs to this method, which frees it after copying. Null means
    // the option has no default to offer.
    void* block = default_of(*device, option, &size, false, nullptr);
    if (!block) return SANE_STATUS_UNSUPPORTED;
    copy_default(block, size, d, value);
    free(block);
    // A non-null entry implies a non-null d, so d->size can be used here without another test.
    if (device->added && entry && has_standard_values(entry->name))
      copy_bounded_text(to_standard_value(static_cast<const char*>(value)).c_str(), d->size, value);
    return SANE_STATUS_GOOD;
  }

  if (action == SANE_ACTION_GET_FIX_ID) {
    // Fixed ids lie above 0x8800: an entry with 0x8801 is answered, one with 0x8800 or 0 has no
    // fixed id and is unsupported.
    if (!entry || entry->fixed_id <= 0x8800) return SANE_STATUS_UNSUPPORTED;
    *static_cast<SANE_Int*>(value) = entry->fixed_id;
    return SANE_STATUS_GOOD;
  }

  if (action != SANE_ACTION_SET_VALUE && action != SANE_ACTION_SET_AUTO) return SANE_STATUS_INVAL;
  // Devices with an event callback take values as they are. An option without an entry also goes
  // straight on, as set_value itself looks among the added options and the device info keys.
  if (!device->added || !entry) return set_value(*device, option, action, value, info);

  // A plain frontend's corner of the scan area selects a custom area.
  int switched = 0;
  if (is_area_corner(entry->name)) {
    const auto custom = reinterpret_cast<uintptr_t>("is-custom-area");
    SANE_Word on = SANE_FALSE;
    // Nothing is switched when the custom area option cannot be read or is already on. Otherwise
    // it is set before the corner, and a failure ends the call with the corner untouched.
    if (get_value(device->driver, custom, copy_value_writer, &on) && on != SANE_TRUE) {
      on = SANE_TRUE;
      // The switch gets its own info word. The reload flag is kept in switched and joined to *info
      // after the corner is set, because set_value assigns *info and would wipe a flag stored
      // earlier.
      SANE_Int custom_info = 0;
      const int status = set_value(*device, custom, SANE_ACTION_SET_VALUE, &on, &custom_info);
      if (status != SANE_STATUS_GOOD) return status;
      switched = SANE_INFO_RELOAD_OPTIONS;
    }
  }
  if (!has_standard_values(entry->name) || d->type != SANE_TYPE_STRING) {
    const int status = set_value(*device, option, action, value, info);
    if (info) *info |= switched;
    return status;
  }
  // Standard value names reach the driver as its own texts, and come back.
  std::vector<char> text(static_cast<size_t>(std::max(d->size, 0)) + 4, '\0');
  if (value) copy_bounded_text(to_driver_value(static_cast<const char*>(value)).c_str(), d->size, text.data());
  // set_value leaves the applied text in the private buffer, in the driver's wording; for SET_AUTO
  // that starts from the default. Translating the buffer back afterwards gives the frontend the
  // standard name of what was really set.
  const int status = set_value(*device, option, action, value ? text.data() : nullptr, info);
  if (value) copy_bounded_text(to_standard_value(text.data()).c_str(), d->size, value);
  return status;
}

// Finds the option, replaces the value by the default for SET_AUTO, hands it to the driver in the
// form its type needs and writes the applied value back into value. The driver's status then
// decides the info flags and whether dependent options are re-evaluated or the whole device is
// reloaded.
int sane_manager::set_value(opened_device& device, uintptr_t option, int action, void* value,
                            SANE_Int* info) {
  option_entry* entry = cached_entry(device, option);
  const SANE_Option_Descriptor* d = entry ? &entry->record->d : nullptr;
  added_option* added = nullptr;
  if (!d && device.added)
    added = is_name(option) ? device.added->find(reinterpret_cast<const char*>(option))
                            : device.added->find(static_cast<int>(option));
  const SANE_Option_Descriptor* shown = d ? d : added ? &added->record->d : nullptr;
  const std::string label = option_label(option);
  // Copied into a string, because the log lines after the driver call still need it when a reload
  // has rebuilt the descriptor.
  const std::string title = shown ? shown->title : "";
  // Read before the driver is called: a set that changes the language
  // reloads the option list, and with it the entry.
  const int fixed_id = entry ? entry->fixed_id : 0;

  // SET_AUTO sets the default; without a value buffer the default block is the value.
  std::unique_ptr<void, decltype(&free)> owned(nullptr, &free);
  if (action == SANE_ACTION_SET_AUTO &&
      !(shown && (shown->type == SANE_TYPE_BUTTON || shown->type == SANE_TYPE_GROUP))) {
    sane_log(2, "Option %s(%s) call SANE_ACTION_SET_AUTO, we set default value.\n", label.c_str(),
             title.c_str());
    bool automatic = true;
    int size = 0;
    // default_of reports through automatic whether the default may be set this way. If not, the
    // block is freed unused; free accepts the null of a missing default.
    void* block = default_of(device, option, &size, false, &automatic);
    if (!block || !automatic) {
      free(block);
      return SANE_STATUS_UNSUPPORTED;
    }
    if (value) {
      copy_default(block, size, shown, value);
      free(block);
    } else {
      // owned keeps the block alive until the method returns, since value points into it for the
      // driver call, the write-back and the log.
      owned.reset(block);
      value = block;
    }
  }

  int status;
  bool adjusted = false;  // the driver applied another value than the one given
  // before and after serve the log only. changed_name is the driver option whose dependents must
  // be looked at again; it stays empty for buttons and for an added option whose set failed.
  std::string before, after, changed_name;
  if (added) {
    if (!value) return SANE_STATUS_INVAL;
    before = value_text(added->record->d.type, value);
    status = set_added(device, *added, value, &changed_name);
    after = value_text(added->record->d.type, value);
  } else if (!d) {
    // A number without a descriptor may still be a device info key. Such a value is passed on
    // directly, with no cache update and no info flags.
    const device_info* key = is_name(option) ? nullptr : device_info_key(static_cast<unsigned>(option));
    if (key) return to_sane_status(kx_scanner_set_parameter(device.driver, key->key, value, nullptr));
    sane_log(3, "Option descriptor %s not found.\n", label.c_str());
    return SANE_STATUS_UNSUPPORTED;
  } else {
    if (!value && d->type != SANE_TYPE_BUTTON) {
      sane_log(2, "Option descriptor %s(%s) need a value!.\n", label.c_str(), title.c_str());
      return SANE_STATUS_INVAL;
    }
    before = value_text(d->type, value);
    if (d->type != SANE_TYPE_BUTTON) changed_name = entry->name;
    // The driver takes an option number in place of a name, carried in the pointer itself. This
    // key must never be dereferenced.
    const char* key = reinterpret_cast<const char*>(static_cast<uintptr_t>(entry->number));
    switch (d->type) {
      case SANE_TYPE_BOOL: {
        // SANE holds a bool in a whole word, the driver in one byte. Only 1 counts as true, so a
        // word of 2 is sent as 0 and comes back as 0.
        unsigned char byte = *static_cast<SANE_Word*>(value) == 1 ? 1 : 0;
        int length = 1;
        status = kx_scanner_set_parameter(device.driver, key, &byte, &length);
        *static_cast<SANE_Word*>(value) = byte ? 1 : 0;
        break;
      }
      case SANE_TYPE_FIXED: {
        const SANE_Word sent = *static_cast<SANE_Word*>(value);
        // SANE_Fixed counts in steps of 1/65536: the word 13926400 is sent as 212.5. The
        // comparison after the call is made on words, the precision the frontend itself sees.
        double real = SANE_UNFIX(sent);
        int length = sizeof(real);
        status = kx_scanner_set_parameter(device.driver, key, &real, &length);
        *static_cast<SANE_Word*>(value) = to_fixed(real);
        adjusted = to_fixed(real) != sent;
        break;
      }
      default: {
        // A private buffer: the frontend's may hold only the text and its
        // zero, and the driver may write a longer applied value back.
        const size_t room = static_cast<size_t>(std::max(d->size, 0));
        // The four extra zero bytes keep a text that fills the whole room terminated.
        std::vector<char> buffer(room + 4, '\0');
        if (value) {
          if (d->type == SANE_TYPE_STRING)
            memcpy(buffer.data(), value, strnlen(static_cast<const char*>(value), room));
          else
            memcpy(buffer.data(), value, room);
        }
        // The snapshot includes the zero tail, so a longer text written back by the driver also
        // counts as adjusted.
        const std::vector<char> sent = buffer;
        int length = d->size;
        status = kx_scanner_set_parameter(device.driver, key, buffer.data(), &length);
        // The driver writes the applied value back, also when it answers a
        // reload rather than NOT_EXACT (a clamped resolution).
        adjusted = value && d->type != SANE_TYPE_BUTTON && buffer != sent;
        if (adjusted) {
          if (d->type == SANE_TYPE_STRING)
            copy_bounded_text(buffer.data(), d->size, value);
          else
            memcpy(value, buffer.data(), room);
        }
        break;
      }
    }
    after = value_text(d->type, value);
  }

  if (before != after)
    sane_log(0, "-->Set option(%s - %s) value: %s(Applied: %s)\n", label.c_str(), title.c_str(),
             before.c_str(), after.c_str());
  else
    sane_log(0, "-->Set option(%s - %s) value: %s\n", label.c_str(), title.c_str(), before.c_str());

  const SANE_Value_Type type = added ? added->record->d.type : d->type;
  // For an added option the value is not in the driver option's form, so nothing is taken from it.
  // set_added has already put the target's text into the cache, and propagate gets it from there.
  const std::string applied = added ? std::string() : cache_text(type, value);
  int result = SANE_STATUS_GOOD, flags = 0;
  switch (status) {
    case SCANNER_ERR_OK:
    case SCANNER_ERR_NOT_EXACT:
    case SCANNER_ERR_RELOAD_IMAGE_PARAM:
      // The applied value is new in any of these; options depending on it follow.
      if (!changed_name.empty()) {
        const cached_value* v = device.values.find(changed_name);
        flags = propagate(device, changed_name, added ? (v ? v->value : std::string()) : applied);
      }
      if (status == SCANNER_ERR_NOT_EXACT || adjusted) flags |= SANE_INFO_INEXACT;
      if (status == SCANNER_ERR_RELOAD_IMAGE_PARAM) {
        flags |= SANE_INFO_RELOAD_PARAMS;
        sane_log(1, "the setting '%s' affects image parameter, APP should re-get ...\n", title.c_str());
      }
      break;
    case SCANNER_ERR_CONFIGURATION_CHANGED:
      // No propagate in the two reload cases: the device's options are rebuilt instead of
      // following single dependencies.
      flags = SANE_INFO_RELOAD_OPTIONS | (adjusted ? SANE_INFO_INEXACT : 0);
      sane_log(1, "the setting '%s' affects other options value, RELOAD ...\n", title.c_str());
      // A language change rebuilds every device through lang's notification.
      if (fixed_id != SANE_OPT_ID_LANGUAGE) reload_device(device);
      break;
    case SCANNER_ERR_RELOAD_OPT_PARAM:
      flags = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS | (adjusted ? SANE_INFO_INEXACT : 0);
      sane_log(1,
               "the setting '%s' affects image parameter and options, APP should re-get image "
               "info and reload options...\n",
               title.c_str());
      reload_device(device);
      break;
    case SCANNER_ERR_ACCESS_DENIED: result = SANE_STATUS_ACCESS_DENIED; break;
    default: result = to_sane_status(status); break;
  }
  if (info) *info = flags;
  return result;
}

// Translates the value to the target option's text, sets the target and, if the driver chose
// another value, translates the applied text back into value. The target's name is given out only
// when the driver accepted, which is what lets set_value propagate.
int sane_manager::set_added(opened_device& device, added_option& entry, void* value,
                            std::string* target_name) {
  const auto* b = static_cast<const unsigned char*>(value);
  sane_log(1, "$First 4-bytes of origin value for option %d is: %02X%02X%02X%02X\n", entry.number,
           b[0], b[1], b[2], b[3]);
  int size = 0;
  // The text is malloc'ed and freed below. Null means the value has no counterpart in the target,
  // and the status stays SCANNER_ERR_INVALID_PARAMETER without a driver call.
  char* text = device.added->to_target_text(entry, value, &size);
  int status = SCANNER_ERR_INVALID_PARAMETER;
  if (text) {
    sane_log(1, "%d->%d: %s\n", entry.number, entry.target_number, text);
    const char* key = reinterpret_cast<const char*>(static_cast<uintptr_t>(entry.target_number));
    status = kx_scanner_set_parameter(device.driver, key, text, &size);
    if (status == SCANNER_ERR_NOT_EXACT) device.added->from_target_text(entry, text, value);
    if (status == SCANNER_ERR_OK || status == SCANNER_ERR_NOT_EXACT ||
        status == SCANNER_ERR_RELOAD_IMAGE_PARAM) {
      *target_name = entry.target->name;
      // put needs the value's type, which is taken from the existing cache entry; a target that is
      // not cached yet is left out.
      const cached_value* v = device.values.find(*target_name);
      if (v) device.values.put(*target_name, v->type, text);
    }
  }
  free(text);
  return status;
}
