// Converting the legacy "scanner.schm" into one scheme file per device.
#include "legacy_migration.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "scheme_base64.h"
#include "scheme_file_io.h"
#include "scheme_json.h"
#include "scanner_cfg.h"
#include "scheme_version.h"

namespace gb {

namespace fs = std::filesystem;

namespace {

// The legacy file is outside input: a device name becomes a file name and an
// "extra" names a file to read and rename, so both must stay in the folder.
bool acceptable_store_name(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool resolve_inside(const std::string& path, const fs::path& folder, fs::path& resolved) {
  if (path.empty() || path[0] != '/') return false;
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) return false;
  fs::path rel = real.lexically_relative(folder);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return false;
  resolved = real;
  return true;
}

void log_refusal(const char* what, const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::fprintf(stderr, "scheme: legacy %s refused: \"%s\"\n", what, shown.c_str());
}

struct device_job {
  std::string folder;
  fs::path real_folder;
  const legacy_callbacks& callbacks;
  const legacy_name_rules& rules;
};

void convert_options(json* opts, sane_config_schm* scheme, const device_job& job, std::vector<fs::path>& extras) {
  std::string text;
  for (bool more = opts->first_child(text); more; more = opts->next_child(text)) {
    ref_ptr<json> option(new json(text));
    std::string title, value, extra;
    if (!option->root() || !option->get_string("name", title) || !option->get_string("value", value)) continue;
    std::string name = job.callbacks.title_to_name ? job.callbacks.title_to_name(title.c_str(), job.callbacks.context)
                                                   : title;
    if (job.callbacks.value_convert) job.callbacks.value_convert(name.c_str(), value, job.callbacks.context);
    scheme->set_config(name.c_str(), value.data(), value.size(), false);

    if (!option->get_string("extra", extra) || extra.empty()) continue;
    fs::path real;
    std::string data;
    if (!resolve_inside(extra, job.real_folder, real)) {
      log_refusal("extra-data path", extra);
      continue;
    }
    if (!read_whole_file(real.string(), data, true)) continue;
    scheme->set_config(name.c_str(), data.data(), data.size(), true);
    extras.push_back(real);
  }
}

int convert_device(const std::string& device_name, const std::string& text, const device_job& job) {
  std::string store_name = !device_name.empty() && static_cast<unsigned char>(device_name[0]) < 0x80
                               ? device_name
                               : rewrite_legacy_device_name(device_name, job.rules);
  if (!acceptable_store_name(store_name)) {
    log_refusal("device name", device_name);
    return scheme_err_invalid;
  }
  ref_ptr<json> device(new json(text));
  if (!device->root()) return scheme_err_invalid;
  std::string element;
  if (!device->first_child(element)) return 0;

  int current = -1;
  ref_ptr<json> head(new json(element));
  if (head->root()) {
    const cJSON* cur = head->find("cur_sel", false);
    if (!cur || !cJSON_IsNumber(cur)) return scheme_err_invalid;
    current = cur->valueint;
  }

  ref_ptr<scanner_cfg> store(new scanner_cfg());
  std::vector<fs::path> extras;
  int counter = 0;
  while (device->next_child(element)) {
    ref_ptr<json> item(new json(element));
    std::string scheme_name;
    json* opts = nullptr;
    if (!item->root() || !item->get_string("scheme", scheme_name) || !item->get_object("opts", &opts))
      return scheme_err_invalid;
    ref_ptr<json> opts_held(opts);
    ref_ptr<sane_config_schm> scheme(new sane_config_schm());
    convert_options(opts, scheme.get(), job, extras);
    store->add_scheme(scheme.get(), scheme_name.c_str());
    if (counter == current) store->select_scheme(scheme_name.c_str());
    ++counter;
  }
  // A store that is not on disk is not migrated: the device stays in the
  // legacy file, and its extra-data files stay where they are.
  const std::string target = job.folder + store_name + ".cfg";
  if (int err = store->save(target.c_str())) {
    std::fprintf(stderr, "scheme: legacy migration cannot write %s: %s\n", target.c_str(), std::strerror(err));
    return err;
  }
  for (const auto& extra : extras) {
    std::error_code ec;
    fs::rename(extra, fs::path(extra.string() + "_bk"), ec);
  }
  return 0;
}

}  // namespace

bool update_legacy_schemes(const char* path, const legacy_callbacks& callbacks, const legacy_name_rules& rules) {
  std::string file(path ? path : "");
  std::string content;
  if (file.empty() || file[0] != '/' || !read_whole_file(file, content)) return false;
  if (content.empty()) return true;
  ref_ptr<json> doc(new json(base64().decode(content)));
  if (!doc->root()) return false;

  device_job job{folder_of(file), {}, callbacks, rules};
  std::error_code ec;
  job.real_folder = fs::canonical(job.folder, ec);
  if (ec) return false;

  // A later run converts again what stays in the file. Devices that did
  // convert leave it, or each run would overwrite their stores, and with them
  // every change the user made since.
  cJSON* failed = cJSON_CreateObject();
  bool converted = false;
  bool stored = true;  // every converted device's store is on disk
  for (const cJSON* m = doc->root()->child; m; m = m->next) {
    std::string name = m->string ? m->string : "";
    const int result = convert_device(name, json::value_text(m, false), job);
    if (result == 0)
      converted = true;
    else
      cJSON_AddItemToObject(failed, name.c_str(), cJSON_Duplicate(m, true));
    if (result != 0 && result != scheme_err_invalid) stored = false;
  }
  // The legacy file goes only when everything it held is stored elsewhere;
  // whatever could not be written is tried again at the next start.
  bool kept_safe = true;
  if (!failed->child) {
    fs::rename(file, file + "_bk", ec);
    kept_safe = !ec;
  } else if (converted) {
    kept_safe = write_file_atomic(file, base64().encode(cjson::print(failed))) == 0;
  }
  cJSON_Delete(failed);
  if (!kept_safe) std::fprintf(stderr, "scheme: legacy migration cannot update %s\n", file.c_str());
  return stored && kept_safe;
}

bool update_legacy_schemes(const char* path, const legacy_callbacks& callbacks) {
  return update_legacy_schemes(path, callbacks, edition_legacy_name_rules());
}

}  // namespace gb
