// Build tool: writes the edition's application icon into the ICO file named on the command line.
#include <fstream>

#include "edition.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto& icon = kx::edition::application_icon();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  return out ? 0 : 1;
}
