// The editions the installer helpers know: their marker words and compiled-in rows.
#pragma once

#include <string>
#include <vector>

namespace kx::installer {

// The markers in the order they are looked for; the first found wins.
const std::vector<std::string>& edition_markers();

// The edition whose marker comes first in the marker order anywhere in the
// command line (case-sensitive); "" is the default edition.
std::string choose_edition(const std::string& command_line);

// What PriorSweep removes of an older InstallShield / Windows Installer edition.
struct prior_row {
    std::string uninstall_entry;     // "InstallShield_{GUID}"
    std::string program_file;
    std::string start_menu_folder;   // under the all-users programs folder
    std::string desktop_shortcut;    // under the all-users desktop folder
    std::string first_product_code;
    std::string second_product_code;
};

// The PriorSweep row of an edition, or nullptr when it has none.
const prior_row* prior_sweep_row(const std::string& edition);

// What FreshProbe looks for: the Inno Setup entry ("{AppId}_is1") and the program.
struct probe_row {
    std::string uninstall_entry;
    std::string program_file;
};

// Every edition has a FreshProbe row.
const probe_row& fresh_probe_row(const std::string& edition);

}  // namespace kx::installer
