// Lines of the SANE layer go into the driver's log.
#pragma once

// Writes one formatted line at the level when the driver logs that level:
// the driver's time prefix, then the text, cut to 512 bytes.
void sane_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
