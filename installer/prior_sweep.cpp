// PriorSweep: removes an older InstallShield / Windows Installer installation of the edition.
#include "prior_sweep.h"

#include <unistd.h>

#include <cstdio>

#include "delete_tree.h"
#include "edition_rows.h"
#include "process_probe.h"
#include "registry.h"
#include "removal.h"
#include "uninstall_entry.h"

namespace kx::installer {
namespace {

// The all-users start-menu programs folder: a setting, by default the
// system's applications folder.
std::string programs_folder() {
    const std::string folder = get_edition_setting("CommonProgramsFolder");
    return folder.empty() ? "/usr/share/applications" : folder;
}

// The all-users desktop folder: a setting; Linux has none by default.
std::string desktop_folder() { return get_edition_setting("CommonDesktopFolder"); }

}  // namespace

int prior_sweep(const std::string& command_line) {
    const prior_row* row = prior_sweep_row(choose_edition(command_line));
    if (row == nullptr) {
        return 0;
    }
    std::string why;
    if (!kx::registry::file_trusted(why)) {
        std::fprintf(stderr, "PriorSweep: not using the registry file: %s\n", why.c_str());
        return 1;
    }
    if (is_program_running(row->uninstall_entry, row->program_file)) {
        return 2;
    }
    const std::string location = get_install_location(row->uninstall_entry);
    if (remove_installshield_edition(row->uninstall_entry) == 1) {
        return 1;
    }
    delete_tree(location);
    if (const std::string programs = programs_folder(); !programs.empty()) {
        delete_tree(programs + row->start_menu_folder);
    }
    if (const std::string desktop = desktop_folder(); !desktop.empty()) {
        delete_file(desktop + row->desktop_shortcut);
    }
    if (remove_msi_product(row->first_product_code) == 1) {
        return 1;
    }
    return remove_msi_product(row->second_product_code);
}

}  // namespace kx::installer
