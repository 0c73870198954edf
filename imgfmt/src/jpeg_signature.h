// Whether a file starts like a JPEG stream, for recognising files without libjpeg's messages.
#pragma once

namespace kximgfmt {

// False when the file opens and does not begin with a JPEG start-of-image
// marker; true otherwise (a file that cannot be opened is left to the load,
// which reports why).
bool MayBeJpegFile(const char* fileName);

}  // namespace kximgfmt
