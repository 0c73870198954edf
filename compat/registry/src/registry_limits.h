// How large a registry file may be: a registry file is small, anything larger is not one of ours.
#pragma once

#include <cstddef>

namespace kx::registry {

constexpr std::size_t max_file_bytes = std::size_t(4) << 20;

}  // namespace kx::registry
