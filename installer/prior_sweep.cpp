// PriorSweep: removes an older InstallShield / Windows Installer installation of the edition.
#include "prior_sweep.h"

#include <cstdio>

#include "delete_tree.h"
#include "edition_rows.h"
#include "process_probe.h"
#include "removal.h"
#include "uninstall_entry.h"

namespace kx::installer {
namespace {

// The all-users start-menu programs folder: a setting, by default the
// system's applications folder.
std::string programs_folder(const kx::registry::snapshot& values) {
    const std::string folder = get_edition_setting(values, "CommonProgramsFolder");
    return folder.empty() ? "/usr/share/applications" : folder;
}

// The all-users desktop folder: a setting; Linux has none by default.
std::string desktop_folder(const kx::registry::snapshot& values) {
    return get_edition_setting(values, "CommonDesktopFolder");
}

}  // namespace

int prior_sweep(const std::string& command_line) {
    const prior_row* row = prior_sweep_row(choose_edition(command_line));
    if (row == nullptr) {
        return 0;
    }
    // Every value used comes from one read of a file nobody else can have
    // written; the uninstaller may change the file, so what comes after it
    // is read again.
    kx::registry::snapshot values;
    if (!load_trusted_values(values)) {
        return 1;
    }
    const std::string location = get_install_location(values, row->uninstall_entry);
    if (is_program_running_at(location, row->program_file)) {
        return 2;
    }
    if (remove_installshield_edition(values, row->uninstall_entry) == 1) {
        return 1;
    }
    delete_tree(location);
    if (!load_trusted_values(values)) {
        return 1;
    }
    if (const std::string programs = programs_folder(values); !programs.empty()) {
        delete_tree(programs + row->start_menu_folder);
    }
    if (const std::string desktop = desktop_folder(values); !desktop.empty()) {
        delete_file(desktop + row->desktop_shortcut);
    }
    if (remove_msi_product(row->first_product_code) == 1) {
        return 1;
    }
    return remove_msi_product(row->second_product_code);
}

}  // namespace kx::installer
