// Translation between the driver's statuses and SANE statuses.
#pragma once

#include <sane/sane.h>

// Driver status to SANE status; values without a SANE meaning pass unchanged
// (the TWAIN road relies on seeing them).
int to_sane_status(int driver_status);

// SANE status to driver status; other values pass unchanged.
int to_driver_status(int sane_status);

// What the plain SANE exports answer: only 0 to 11, since frontends print
// anything else as an unknown status. A device that is gone is
// SANE_STATUS_INVAL for open, SANE_STATUS_IO_ERROR elsewhere; a cancelled scan
// is SANE_STATUS_CANCELLED; a device held by another process is
// SANE_STATUS_DEVICE_BUSY; a double feed SANE_STATUS_JAMMED; other driver
// codes are SANE_STATUS_IO_ERROR, with the driver's text written to its log.
SANE_Status to_plain_sane_status(int driver_status, bool from_open = false);

// Whether a driver status that ends a scan or an open is a fault: anything
// but success, the end of the pages or of the paper, and a cancel.
bool is_fault(int driver_status);

// Tells a plain frontend's user what happened: one line "rysane: <text>" on
// standard error, the driver's text for a status or the given text.
void tell_fault(int driver_status);
void tell_fault(const char* text);
