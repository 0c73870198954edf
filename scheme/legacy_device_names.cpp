// The edition's rules for rewriting device names of the legacy scheme file.
#include "legacy_migration.h"

namespace gb {

const legacy_name_rules& edition_legacy_name_rules() {
  // This edition never shipped under a Chinese maker name, so it has no row:
  // such a legacy name cannot be rewritten and its device is not converted.
  static const legacy_name_rules rules{"D", {}};
  return rules;
}

std::string rewrite_legacy_device_name(const std::string& name, const legacy_name_rules& rules) {
  for (const auto& row : rules.rows) {
    if (row.maker_word.empty() || name.compare(0, row.maker_word.size(), row.maker_word) != 0) continue;
    std::string marker = "扫描仪—" + rules.marker_letter;
    size_t at = name.find(marker);
    if (at == std::string::npos) return {};
    return row.vendor_prefix + row.model_part(name.substr(at + marker.size()));
  }
  return {};
}

}  // namespace gb
