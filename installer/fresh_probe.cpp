// FreshProbe: whether the installed edition's program runs from its installation folder.
#include "fresh_probe.h"

#include "edition_rows.h"
#include "process_probe.h"
#include "uninstall_entry.h"

namespace kx::installer {

int fresh_probe(const std::string& command_line) {
    const probe_row& row = fresh_probe_row(choose_edition(command_line));
    // Only a comparison: values anyone wrote start or remove nothing here.
    kx::registry::snapshot values;
    values.load();
    return is_program_running_at(get_install_location(values, row.uninstall_entry), row.program_file) ? 2 : 0;
}

}  // namespace kx::installer
