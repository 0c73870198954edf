// The manager's diagnostic log: one line per triplet into $KX_TWAIN_DSM_LOG.
#pragma once

namespace twaindsm {

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace twaindsm
