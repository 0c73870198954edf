// Names and default-language texts of the driver's status codes.
#pragma once

struct status_text {
  int code;
  const char* name;
  const char* text;  // default-language (Chinese) source text
};

// The row of a driver code; null for codes without a name of their own.
const status_text* find_status_text(int code);
// The driver code whose text describes SANE status 0 to 11; -1 for others.
int sane_status_to_driver_code(int status);
// The SANE name of statuses 0 to 11; null for others.
const char* sane_status_name(int status);
