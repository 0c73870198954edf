// The creators of the scanner object of each family, by supported-device row or product id.
#include "scanner_creators.h"

#include <algorithm>
#include <atomic>

#include "models/kx_scanner_brelo.h"
#include "models/kx_scanner_cindra.h"
#include "models/kx_scanner_fremo.h"
#include "platform/scanner_log.h"

namespace {

// Atomic, so a test may set it while another thread opens a device.
std::atomic<scanner_creator> override_creator{nullptr};

// A family not part of this build: its device gets no object, and opening
// it answers SCANNER_ERR_DEVICE_NOT_SUPPORT.
kx_scanner* family_missing(const char* family, const char* name, kx_scanner** out) {
  log_printf(LOG_LEVEL_WARNING, "%s: the %s family is not available in this driver.\n", name,
             family);
  *out = nullptr;
  return nullptr;
}

// Stores the object through out and returns it from there, so both results are the same pointer.
kx_scanner* make_fremo(const char* name, usb_io* io, int model, kx_scanner** out) {
  *out = new kx_scanner_fremo(name, model, io);
  return *out;
}

kx_scanner* create_scanner_fremo(const char* name, usb_io* io, kx_scanner** out) {
  return make_fremo(name, io, kx::edition::model_code::galtu, out);
}

bool in_group(int group, uint16_t pid) {
  for (uint16_t id : kx::edition::product_group(group))
    if (id == pid) return true;
  return false;
}

// Tries the groups from 1 to 4 and takes the first that lists the id, so an id in two groups gets
// the class of the lower one. Groups 3 and 4 share a class and differ only in model code. An id in
// no group gives null both ways.
kx_scanner* create_by_product_group(uint16_t pid, const char* name, usb_io* io,
                                    kx_scanner** out) {
  if (in_group(1, pid)) return *out = new kx_scanner_brelo(name, io);
  if (in_group(2, pid)) {
    const auto& eskel = kx::edition::eskel_product_ids();
    // The eskel list only picks the model code within group 2; it does not bring an id into the
    // group.
    const bool is_eskel = std::find(eskel.begin(), eskel.end(), pid) != eskel.end();
    return make_fremo(name, io, is_eskel ? kx::edition::model_code::eskel : kx::edition::model_code::fremo, out);
  }
  if (in_group(3, pid)) return *out = new kx_scanner_cindra(name, kx::edition::model_code::cindra, io);
  if (in_group(4, pid)) return *out = new kx_scanner_cindra(name, kx::edition::model_code::dulvar, io);
  static const char* const families[] = {"Brelo", "Fremo", "Cindra", "Cindra"};
  for (int group = 1; group <= 4; ++group)
    if (in_group(group, pid)) return family_missing(families[group - 1], name, out);
  *out = nullptr;
  return nullptr;
}

}  // namespace

kx_scanner* create_scanner(const kx::edition::supported_device& row, const char* name, usb_io* io,
                           kx_scanner** out) {
  *out = nullptr;
  // Loaded once, so the pointer tested is the pointer called. The override's answer is final, even
  // when it is null.
  if (scanner_creator creator = override_creator.load()) return creator(name, io, out);
  // A fremo_galtu row gets the galtu model whatever its product id; other rows go by the groups.
  if (row.make == kx::edition::creator::fremo_galtu && create_scanner_fremo(name, io, out))
    return *out;
  return create_by_product_group(row.product_id, name, io, out);
}

void set_scanner_creator_override(scanner_creator creator) { override_creator.store(creator); }
