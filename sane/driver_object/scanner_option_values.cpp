// The driver object's reads and writes of its device's options, through the
// SANE manager; shared by option access and the derived options.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "sane_log.h"
#include "sane_manager.h"
#include "scanner.h"

namespace {

using block_ptr = std::unique_ptr<void, decltype(&free)>;

}  // namespace

// Gives null for a number outside 1 to 0x87FF, and set_text relies on that as its own range check.
const SANE_Option_Descriptor* scanner::descriptor_of(int number) {
  // Numbers from 0x8800 on would be taken as fixed ids or name pointers.
  if (number <= 0 || number >= 0x8800) return nullptr;
  return sane_manager::instance()->get_descriptor(handle_, static_cast<uintptr_t>(number));
}

// On false the caller's text keeps its old content. The block is this method's to free, so its
// zero-terminated text is copied into the string before block_ptr releases it.
bool scanner::current_text(int number, std::string& text) {
  if (number <= 0 || number >= 0x8800) return false;
  block_ptr block(sane_manager::instance()->get_value_copy(handle_, static_cast<uintptr_t>(number)), &free);
  if (!block) return false;
  text = static_cast<const char*>(block.get());
  return true;
}

// Copies a whole SANE_Word without asking for the block's size, so number must name an option
// whose value holds at least one word. On false, word is unchanged.
bool scanner::current_word(int number, SANE_Word& word) {
  if (number <= 0 || number >= 0x8800) return false;
  block_ptr block(sane_manager::instance()->get_value_copy(handle_, static_cast<uintptr_t>(number)), &free);
  if (!block) return false;
  memcpy(&word, block.get(), sizeof(word));
  return true;
}

// The caller owns the block and releases it with free, as default_text and default_word do through
// block_ptr. For a number out of range size is not written, so callers set it to 0 first.
void* scanner::default_block(int number, int* size) {
  if (number <= 0 || number >= 0x8800) return nullptr;
  return sane_manager::instance()->get_default(handle_, static_cast<uintptr_t>(number), size, false, nullptr);
}

// An empty result means either no default or an empty one; callers can't tell them apart.
std::string scanner::default_text(int number) {
  int size = 0;
  block_ptr block(default_block(number, &size), &free);
  return block ? std::string(static_cast<const char*>(block.get())) : std::string();
}

SANE_Word scanner::default_word(int number) {
  int size = 0;
  block_ptr block(default_block(number, &size), &free);
  SANE_Word word = 0;
  // A missing or too short block leaves word at 0, which may also be a real default.
  if (block && size >= static_cast<int>(sizeof(word))) memcpy(&word, block.get(), sizeof(word));
  return word;
}

int scanner::set_text(int number, const std::string& text) {
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!d) return SANE_STATUS_UNSUPPORTED;
  // The text and its zero must fit the option; nothing is cut.
  if (d->size <= 0 || text.size() >= static_cast<size_t>(d->size)) return SANE_STATUS_INVAL;
  // The option receives a block of its full size, not just the text: with size 32, "Gray" goes as
  // 4 characters and 28 zeros. A text of 31 bytes still fits, one of 32 is refused above.
  std::vector<char> buffer(static_cast<size_t>(d->size), '\0');
  memcpy(buffer.data(), text.data(), text.size());
  return sane_manager::instance()->control_option(handle_, static_cast<uintptr_t>(number), SANE_ACTION_SET_VALUE,
                                                  buffer.data(), nullptr);
}

int scanner::set_word(int number, SANE_Word word) {
  if (number <= 0 || number >= 0x8800) return SANE_STATUS_UNSUPPORTED;
  return sane_manager::instance()->control_option(handle_, static_cast<uintptr_t>(number), SANE_ACTION_SET_VALUE,
                                                  &word, nullptr);
}

// Calls the driver directly, past the manager, so the manager's values must be refreshed here when
// the driver reports that other options changed. The driver's own status is returned untranslated,
// SCANNER_ERR_CONFIGURATION_CHANGED included.
int scanner::device_control(unsigned code, void* data, unsigned* length) {
  sane_manager* manager = sane_manager::instance();
  const int status = kx_scanner_control(to_driver_handle(handle_), code, data, length);
  if (status == SCANNER_ERR_CONFIGURATION_CHANGED) {
    sane_log(1, "the setting '0x%08x' affects other options value, RELOAD ...\n", code);
    // Held over both the lookup and the refresh, so the device pointer is used under the same lock
    // it was found under.
    std::lock_guard<std::recursive_mutex> lock(manager->lock());
    if (opened_device* device = manager->device_of(handle_)) manager->refresh_values(*device);
  }
  return status;
}
