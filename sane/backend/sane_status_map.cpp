// Driver statuses to SANE statuses and back.
#include "sane_status_map.h"

#include <cstdio>

#include "kx_scanner.h"
#include "sane_log.h"

// Translates statuses between the driver and SANE and reports faults to the user. The two basic
// mappings let unknown values through unchanged; to_plain_sane_status builds on the first of them
// and narrows its result to the standard SANE range. is_fault uses the same mapping to decide
// which statuses tell_fault should print, so a change in the first switch affects all of these.
int to_sane_status(int driver_status) {
  switch (driver_status) {
    case SCANNER_ERR_OK:
    case SCANNER_ERR_IO_PENDING:
    case SCANNER_ERR_NOT_EXACT:
    case SCANNER_ERR_CONFIGURATION_CHANGED:
    case SCANNER_ERR_RELOAD_IMAGE_PARAM:
    case SCANNER_ERR_RELOAD_OPT_PARAM: return SANE_STATUS_GOOD;
    case SCANNER_ERR_INVALID_PARAMETER:
    case SCANNER_ERR_OUT_OF_RANGE: return SANE_STATUS_INVAL;
    case SCANNER_ERR_INSUFFICIENT_MEMORY: return SANE_STATUS_NO_MEM;
    case SCANNER_ERR_ACCESS_DENIED: return SANE_STATUS_ACCESS_DENIED;
    case SCANNER_ERR_NO_DATA: return SANE_STATUS_EOF;
    case SCANNER_ERR_IO:
    case SCANNER_ERR_TIMEOUT: return SANE_STATUS_IO_ERROR;
    case SCANNER_ERR_DEVICE_NOT_SUPPORT: return SANE_STATUS_UNSUPPORTED;
    case SCANNER_ERR_DEVICE_BUSY: return SANE_STATUS_DEVICE_BUSY;
    case SCANNER_ERR_DEVICE_COVER_OPENNED: return SANE_STATUS_COVER_OPEN;
    case SCANNER_ERR_DEVICE_NO_PAPER: return SANE_STATUS_NO_DOCS;
    case SCANNER_ERR_DEVICE_PAPER_JAMMED: return SANE_STATUS_JAMMED;
    default: return driver_status;
  }
}

// Not an exact inverse, because several driver codes share one SANE status: a timeout becomes
// SANE_STATUS_IO_ERROR and comes back as SCANNER_ERR_IO.
int to_driver_status(int sane_status) {
  switch (sane_status) {
    case SANE_STATUS_GOOD: return SCANNER_ERR_OK;
    case SANE_STATUS_UNSUPPORTED: return SCANNER_ERR_DEVICE_NOT_SUPPORT;
    case SANE_STATUS_DEVICE_BUSY: return SCANNER_ERR_DEVICE_BUSY;
    case SANE_STATUS_INVAL: return SCANNER_ERR_INVALID_PARAMETER;
    case SANE_STATUS_EOF: return SCANNER_ERR_NO_DATA;
    case SANE_STATUS_JAMMED: return SCANNER_ERR_DEVICE_PAPER_JAMMED;
    case SANE_STATUS_NO_DOCS: return SCANNER_ERR_DEVICE_NO_PAPER;
    case SANE_STATUS_COVER_OPEN: return SCANNER_ERR_DEVICE_COVER_OPENNED;
    case SANE_STATUS_IO_ERROR: return SCANNER_ERR_IO;
    case SANE_STATUS_NO_MEM: return SCANNER_ERR_INSUFFICIENT_MEMORY;
    case SANE_STATUS_ACCESS_DENIED: return SCANNER_ERR_ACCESS_DENIED;
    default: return sane_status;
  }
}

SANE_Status to_plain_sane_status(int driver_status, bool from_open) {
  // The codes tested up to the double feed have no case in to_sane_status, so they must be caught
  // before that call; otherwise they would pass through it unchanged and miss the status chosen
  // here.
  if (driver_status == SCANNER_ERR_DEVICE_NOT_FOUND)
    return from_open ? SANE_STATUS_INVAL : SANE_STATUS_IO_ERROR;
  if (driver_status == SCANNER_ERR_USER_CANCELED) return SANE_STATUS_CANCELLED;
  // Frontends know these as "busy" and "jammed" (a misfeed).
  if (driver_status == SCANNER_ERR_OPENED_BY_OTHER_PROCESS) return SANE_STATUS_DEVICE_BUSY;
  if (driver_status == SCANNER_ERR_DEVICE_DOUBLE_FEEDING) return SANE_STATUS_JAMMED;
  const int status = to_sane_status(driver_status);
  if (status >= SANE_STATUS_GOOD && status <= SANE_STATUS_ACCESS_DENIED)
    return static_cast<SANE_Status>(status);
  sane_log(1, "driver status 0x%x (%s) reaches the frontend as an I/O error\n", driver_status,
           kx_scanner_err_description(driver_status));
  return SANE_STATUS_IO_ERROR;
}

// No data and no paper map to SANE errors although they are normal ends of a scan, so they are
// listed by hand. Codes that map to GOOD, such as SCANNER_ERR_IO_PENDING, are no faults either,
// while an unmapped nonzero code is one.
bool is_fault(int driver_status) {
  switch (driver_status) {
    case SCANNER_ERR_OK:
    case SCANNER_ERR_NO_DATA:
    case SCANNER_ERR_DEVICE_NO_PAPER:
    case SCANNER_ERR_USER_CANCELED: return false;
    default: return to_sane_status(driver_status) != SANE_STATUS_GOOD;
  }
}

void tell_fault(int driver_status) { tell_fault(kx_scanner_err_description(driver_status)); }

// The fallback matters because passing null to %s is undefined.
void tell_fault(const char* text) { fprintf(stderr, "rysane: %s\n", text ? text : "unknown fault"); }
