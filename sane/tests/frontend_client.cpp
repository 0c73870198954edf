// A SANE frontend as simple-scan drives a scanner: options found by name, a batch read through libsane.
//   frontend_client MODE SOURCE DPI WIDTH_MM HEIGHT_MM
// Opens the first device SANE's dll backend lists, sets mode, source,
// resolution and the area (tl-x, tl-y, br-x, br-y) by name, then starts pages
// until the feeder is empty. Prints one line per page:
//   page <n> format=<f> depth=<d> pixels=<w> lines=<h> bytes=<b>
// and "end <status text>"; exits 1 at the first refusal.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SANE_Handle device = nullptr;

int fail(const std::string& what, SANE_Status status) {
  printf("refused %s: %s\n", what.c_str(), sane_strstatus(status));
  return 1;
}

// The option of that name, with its number; null when the device has none.
const SANE_Option_Descriptor* find(const char* name, SANE_Int* number) {
  SANE_Int count = 0;
  if (sane_control_option(device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return nullptr;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, i);
    if (d && d->name && strcmp(d->name, name) == 0) {
      *number = i;
      return d;
    }
  }
  return nullptr;
}

// Sets a number as the option's type wants it, as simple-scan does for both kinds.
SANE_Status set_number(const char* name, double value) {
  SANE_Int number = 0;
  const SANE_Option_Descriptor* d = find(name, &number);
  if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return SANE_STATUS_UNSUPPORTED;
  SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
  return sane_control_option(device, number, SANE_ACTION_SET_VALUE, &word, nullptr);
}

// Sets a text that must be one of the option's listed values.
SANE_Status set_text(const char* name, const char* value) {
  SANE_Int number = 0;
  const SANE_Option_Descriptor* d = find(name, &number);
  if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(d->cap)) return SANE_STATUS_UNSUPPORTED;
  if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return SANE_STATUS_UNSUPPORTED;
  bool listed = false;
  for (const SANE_String_Const* item = d->constraint.string_list; *item; ++item) listed |= strcmp(*item, value) == 0;
  if (!listed) return SANE_STATUS_INVAL;
  std::vector<char> buffer(static_cast<size_t>(d->size) + 1, '\0');
  strncpy(buffer.data(), value, static_cast<size_t>(d->size) - 1);
  return sane_control_option(device, number, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: frontend_client MODE SOURCE DPI WIDTH_MM HEIGHT_MM\n");
    return 2;
  }
  SANE_Int version = 0;
  SANE_Status status = sane_init(&version, nullptr);
  if (status != SANE_STATUS_GOOD) return fail("init", status);
  const SANE_Device** devices = nullptr;
  status = sane_get_devices(&devices, SANE_FALSE);
  if (status != SANE_STATUS_GOOD || !devices || !devices[0]) return fail("device list", status);
  printf("device %s|%s|%s|%s\n", devices[0]->name, devices[0]->vendor, devices[0]->model, devices[0]->type);
  status = sane_open(devices[0]->name, &device);
  if (status != SANE_STATUS_GOOD) return fail("open", status);

  if ((status = set_text(SANE_NAME_SCAN_MODE, argv[1])) != SANE_STATUS_GOOD) return fail("mode", status);
  if ((status = set_text(SANE_NAME_SCAN_SOURCE, argv[2])) != SANE_STATUS_GOOD) return fail("source", status);
  if ((status = set_number(SANE_NAME_SCAN_RESOLUTION, atof(argv[3]))) != SANE_STATUS_GOOD)
    return fail("resolution", status);
  // simple-scan's order: the top-left corner, then the bottom-right one.
  const char* corners[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
  const double values[] = {0, 0, atof(argv[4]), atof(argv[5])};
  for (int i = 0; i < 4; ++i)
    if ((status = set_number(corners[i], values[i])) != SANE_STATUS_GOOD) return fail(corners[i], status);

  std::vector<SANE_Byte> buffer(1 << 16);
  for (int page = 1;; ++page) {
    status = sane_start(device);
    if (status != SANE_STATUS_GOOD) break;
    SANE_Parameters p{};
    if ((status = sane_get_parameters(device, &p)) != SANE_STATUS_GOOD) return fail("parameters", status);
    long long bytes = 0;
    SANE_Int n = 0;
    while ((status = sane_read(device, buffer.data(), static_cast<SANE_Int>(buffer.size()), &n)) == SANE_STATUS_GOOD)
      bytes += n;
    if (status != SANE_STATUS_EOF) return fail("read", status);
    printf("page %d format=%d depth=%d pixels=%d lines=%d bytes=%lld\n", page, p.format, p.depth,
           p.pixels_per_line, p.lines, bytes);
  }
  printf("end %s\n", sane_strstatus(status));
  sane_close(device);
  sane_exit();
  return status == SANE_STATUS_NO_DOCS ? 0 : 1;
}
