// The one entry of the scheme readers' fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs every scheme reader on one input. scratch, when not empty, is a
// folder (ending in "/") in which the legacy migration may write.
void scheme_fuzz_one(const uint8_t* data, size_t size, const std::string& scratch);
