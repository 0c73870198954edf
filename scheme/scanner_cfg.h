// The scheme store of one device together with its file.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scheme_json.h"
#include "scheme_refer.h"
#include "sane_config_schm.h"

namespace gb {

// The file form of a store.
enum class store_form {
  // The settings interface's: each scheme is a nested object.
  nested,
  // The SANE library's own: each scheme is a string holding the Base64 of its
  // JSON; defaults live in one option table shared by the store's schemes; a
  // text that is not JSON leaves no error file.
  base64_members,
};

class scanner_cfg : public refer {
 public:
  // The text shown for a source text: Qt's translation of "default_setting"
  // for the settings interface, the language library's translation of the
  // default scheme's name for the SANE library. Identity when not set.
  using translator = std::function<std::string(const std::string& text)>;

  explicit scanner_cfg(store_form form = store_form::nested);

  // Always 0. The path must be absolute; the folder and file stem are taken
  // from it even when the file cannot be read.
  int load_file(const char* path);
  // 0, or 22 when the text is not JSON (the store then keeps its content).
  int load_mem(const std::string& text, bool is_base64);
  // 0; 22 without target or with a relative one; else the errno of the failure.
  int save(const char* path = nullptr);
  std::string to_text(bool is_base64);
  void clear();

  // follow: the entry keeps bearing the scheme's own name when that changes.
  bool add_scheme(sane_config_schm* scheme, const char* name = nullptr, bool follow = false);
  bool remove_scheme(const char* name);
  void remove_all_schemes();
  bool select_scheme(const char* name);
  // One reference for the caller, or none.
  sane_config_schm* get_scheme(const char* name = nullptr);
  std::string get_current_scheme_name();
  void get_all_schemes(std::vector<std::string>& names);
  static std::string default_scheme_name();

  void set_translator(translator fn) { translate_ = std::move(fn); }

  // The SANE library's form: a new empty scheme bound to the option table
  // (one reference for the caller), and the recording of an option's default.
  sane_config_schm* create_scheme();
  void record_default(int number, const char* name, const char* title, int type, const void* data, size_t length);
  // "<name>_type" and "<name>_title" of the option table; -1 and "" when absent.
  int option_type(const char* name) const;
  std::string option_title(const char* name) const;
  // A new empty scheme named "<shown default name>-<n>" with the smallest n
  // from 1 that no entry bears, listed (following its name) and made
  // current; one reference for the caller.
  sane_config_schm* new_scheme();
  // "<title>(<value>)" of the scheme's first four values joined by "+", the
  // shown default name when it has none; "(<n>)" is appended when a listed
  // scheme already bears the name. With rename the scheme takes the name.
  std::string auto_name(sane_config_schm* scheme, const translator& shown, bool rename);
  // Gives the entry and its scheme a new name; false when the old name is
  // not listed or the new one is refused as by add_scheme.
  bool rename_scheme(const char* old_name, const char* new_name);

  store_form form() const { return form_; }
  const std::string& folder() const { return folder_; }
  const std::string& file_stem() const { return stem_; }
  // The global object, for callers that set "cur" directly.
  json* global() const { return global_; }

 protected:
  ~scanner_cfg() override;

 private:
  int current_index() const;
  bool listed(const std::string& name) const;
  std::string shown_default_name() const;
  sane_config_schm* new_scheme_object();
  void write_error_file(const std::string& text) const;

  store_form form_;
  std::string folder_;
  std::string stem_;
  json* global_;
  struct entry {
    std::string name;
    sane_config_schm* scheme;
    // The entry bears the scheme's own name, so a renamed scheme is saved under its new name.
    bool follows;
    std::string key() const { return follows ? scheme->get_scheme_name() : name; }
  };
  std::vector<entry> list_;
  sane_config_schm* default_;
  json* option_table_ = nullptr;
  translator translate_;
};

}  // namespace gb
