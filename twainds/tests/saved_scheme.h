// A device's saved settings scheme, written as the settings window saves it, which a source applies when it opens.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "edition.h"
#include "sane_config_schm.h"
#include "scanner_cfg.h"
#include "scheme_paths.h"

namespace ds_test {

// The scheme file of the brand's device with this product id: its current
// scheme "saved" holds the option values (driver texts, as "mode" "黑白").
// Without values the file goes and the device's defaults apply.
inline void write_saved_scheme(unsigned product_id, const std::vector<std::pair<std::string, std::string>>& values) {
  const std::string folder = gb::scheme_config_folder();
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  const std::string file = folder + gb::scheme_file_stem(kx::edition::brand_word, product_id) + ".cfg";
  if (values.empty()) {
    remove(file.c_str());
    return;
  }
  gb::ref_ptr<gb::scanner_cfg> store(new gb::scanner_cfg());
  auto* scheme = new gb::sane_config_schm();
  for (const auto& [name, value] : values) scheme->set_config(name.c_str(), value.data(), value.size(), false);
  store->add_scheme(scheme, "saved");
  scheme->release();
  store->select_scheme("saved");
  ASSERT_EQ(0, store->save(file.c_str()));
}

}  // namespace ds_test
