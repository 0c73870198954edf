// The device list handed to frontends: one malloc block with count + 1
// pointers (the last null), the SANE_Device records, then the texts, each
// with its zero and padded to 4 bytes.
#pragma once

#include <sane/sane.h>

#include "kx_scanner.h"

const SANE_Device** build_device_list(const scanner_info* devices, int count);
