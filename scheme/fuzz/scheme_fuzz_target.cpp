// Feeds one input to every reader of scheme data: the Base64 and hex
// decoders, the JSON document, the store in both file forms and the legacy
// migration (through a file in a scratch folder).
#include <cstddef>
#include <cstdint>
#include <string>

#include "legacy_migration.h"
#include "scanner_cfg.h"
#include "scheme_base64.h"
#include "scheme_file_io.h"
#include "scheme_hex.h"
#include "scheme_fuzz_target.h"

namespace {

// Passes the same bytes to the scheme readers in turn: the decoders, walk for a JSON document,
// store_reads once per store form, a single scheme, and last the migration, which works on a file
// and so needs a folder. Results are not compared with expected ones. walk removes members during
// its own iteration, and store_reads removes a scheme between two writings of the store.
void walk(gb::json* doc) {
  std::string value, key;
  for (bool more = doc->first_child(value, &key); more; more = doc->next_child(value, &key)) {
    if (key.size() % 3 == 0) doc->remove(key.c_str());
    gb::json* sub = nullptr;
    if (doc->get_object(key.c_str(), &sub)) sub->release();
  }
  doc->to_text();
}

void store_reads(const std::string& text, gb::store_form form) {
  gb::ref_ptr<gb::scanner_cfg> store(new gb::scanner_cfg(form));
  // One store takes both loads, so the plain text may arrive in an object that the Base64 attempt
  // has already filled.
  for (bool b64 : {true, false}) {
    if (store->load_mem(text, b64) != 0) continue;
    std::vector<std::string> names;
    store->get_all_schemes(names);
    for (const auto& n : names) {
      gb::ref_ptr<gb::sane_config_schm> s(store->get_scheme(n.c_str()));
      if (!s) continue;
      std::string name, bytes;
      for (bool more = s->first_config(name, bytes); more; more = s->next_config(name, bytes)) s->get_config(name.c_str(), bytes);
      store->auto_name(s.get(), nullptr, false);
    }
    gb::ref_ptr<gb::scanner_cfg> again(new gb::scanner_cfg(form));
    again->load_mem(store->to_text(true), true);
    if (names.size() > 1) store->remove_scheme(names[1].c_str());
    store->to_text(false);
  }
}

}  // namespace

void scheme_fuzz_one(const uint8_t* data, size_t size, const std::string& scratch) {
  std::string text(reinterpret_cast<const char*>(data), size);
  gb::base64 codec;
  codec.decode(text);
  gb::from_hex(text);
  gb::ref_ptr<gb::json> doc(new gb::json(text));
  walk(doc.get());
  store_reads(text, gb::store_form::nested);
  store_reads(text, gb::store_form::base64_members);

  gb::ref_ptr<gb::sane_config_schm> scheme(new gb::sane_config_schm());
  if (scheme->load_mem(text, false)) scheme->is_equal(scheme.get());

  if (scratch.empty()) return;
  std::string legacy = scratch + "scanner.schm";
  // The migration decodes Base64 before it parses. An input of 5 bytes is encoded, so its own text
  // reaches the parser; one of 4 bytes goes to the decoder raw. A path not starting with "/" is
  // rejected there, so scratch must be absolute.
  gb::write_file_atomic(legacy, text.size() % 2 ? codec.encode(text) : text);
  gb::legacy_callbacks cb{gb::legacy_value_convert, gb::legacy_title_to_name, nullptr};
  gb::update_legacy_schemes(legacy.c_str(), cb);
}
