/*
 * Checks the built library from the outside, by listing its defined dynamic symbols with nm and
 * comparing them with the interface. The sets must be equal, so a missing function fails as well
 * as an extra symbol.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "kx_scanner.h"

namespace {

// The library's whole interface.
const std::set<std::string> interface_names = {
    "kx_scanner_initialize",    "kx_scanner_uninitialize",  "kx_scanner_get_version",
    "kx_scanner_enum",          "kx_scanner_open",          "kx_scanner_close",
    "kx_scanner_get_parameter", "kx_scanner_set_parameter", "kx_scanner_start",
    "kx_scanner_stop",          "kx_scanner_get_img_info",  "kx_scanner_read_img_data",
    "kx_scanner_get_status",    "kx_scanner_reset",         "kx_scanner_control",
    "kx_scanner_set_sane_info", "kx_scanner_err_name",      "kx_scanner_err_description",
    "kx_scanner_log_is_enable", "kx_scanner_log",           "kx_get_current_time",
    "kx_get_current_time_w",
};

std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only " + library;
  FILE* nm = popen(command.c_str(), "r");
  if (!nm) return names;
  char line[512];
  while (fgets(line, sizeof(line), nm)) {
    char type = 0;
    char name[400];
    // "<address> <type> <name>"
    if (sscanf(line, "%*s %c %399s", &type, name) == 2) names.insert(name);
  }
  pclose(nm);
  return names;
}

TEST(Exports, OnlyTheInterfaceUnderPlainNames) {
  // A set drops a duplicate silently, so the count guards the list itself.
  ASSERT_EQ(interface_names.size(), 22u);
  const std::set<std::string> names = defined_dynamic_symbols(SCANNER_LIBRARY);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names, interface_names);
}

// Four 16-bit fields, highest first: 0x0004, 0x0033, 0x4E84 and 0x5AD1 are 4, 51, 20100 and 23249.
TEST(Exports, Version) { EXPECT_EQ(kx_scanner_get_version(), 0x000400334E845AD1ull); }

}  // namespace
