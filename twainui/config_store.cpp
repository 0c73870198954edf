// The library-wide scheme store and the configuration folder.
#include "config_store.h"

#include <QCoreApplication>

#include <mutex>

#include "library_owned.h"
#include "scheme_paths.h"

namespace twainui {

namespace {

// Keeps the library's current scheme store in one locked slot as a counted reference, hands out
// further references to it, and releases the old one when it is replaced.
struct store_slot {
  std::mutex lock;  // guards store
  gb::scanner_cfg* store = nullptr;
  ~store_slot() {
    if (store) store->release();
  }
};

store_slot& slot() {
  static library_owned<store_slot> s;
  return s.get();
}

}  // namespace

std::string config_folder() { return gb::scheme_config_folder(); }

gb::ref_ptr<gb::scanner_cfg> current_store() {
  std::lock_guard<std::mutex> guard(slot().lock);
  // Counted under the lock, so a replace_store on another thread cannot release the last reference
  // first.
  if (slot().store) slot().store->add_ref();
  return gb::ref_ptr<gb::scanner_cfg>(slot().store);
}

void replace_store(gb::scanner_cfg* store) {
  gb::scanner_cfg* previous;
  {
    std::lock_guard<std::mutex> guard(slot().lock);
    previous = slot().store;
    slot().store = store;
  }
  // Released after the lock is dropped, so a store's destructor does not run under it.
  if (previous) previous->release();
}

gb::scanner_cfg* make_store() {
  auto* store = new gb::scanner_cfg(gb::store_form::nested);
  store->set_translator([](const std::string& text) {
    return QCoreApplication::translate("QObject", text.c_str()).toStdString();
  });
  return store;
}

}  // namespace twainui
