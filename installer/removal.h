// Removing an older edition: its InstallShield uninstaller and its Windows Installer products.
#pragma once

#include <string>
#include <vector>

#include "registry.h"

namespace kx::installer {

// Starts argv[0] with the given words (no shell) and waits for it without
// limit. Returns its exit status, or -1 when it could not be started or may
// not be: argv[0] must be a full path whose file and folders nobody else can
// change (kx::files::trusted_program).
int run_and_wait(const std::vector<std::string>& argv);

// Runs the entry's uninstaller from a private staging copy. 0: nothing was
// installed, or the uninstaller removed the entry; 1: it could not be staged
// (also when it or a folder of its path belongs to another user or others
// may write it) or started, or the entry is still there afterwards.
int remove_installshield_edition(const kx::registry::snapshot& values, const std::string& entry);

// Runs the setting "MsiUninstallCommand" with the product code as its last
// word. 0: no such product, or it was removed; 1: it could not be started
// (also when the setting is empty) or the entry is still there.
int remove_msi_product(const std::string& product_code);

}  // namespace kx::installer
