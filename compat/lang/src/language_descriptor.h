// The description of the "language" option that option documents add.
#pragma once

#include <string>

namespace kx::lang {

std::string make_language_descriptor();

}  // namespace kx::lang
