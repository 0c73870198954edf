// FreshProbe: whether the installed edition's program runs from its installation folder.
#include "fresh_probe.h"

#include "edition_rows.h"
#include "process_probe.h"

namespace kx::installer {

int fresh_probe(const std::string& command_line) {
    const probe_row& row = fresh_probe_row(choose_edition(command_line));
    return is_program_running(row.uninstall_entry, row.program_file) ? 2 : 0;
}

}  // namespace kx::installer
