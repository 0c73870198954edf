// Build tool: writes the edition's udev rule (one line per scanner product id) and its icon as a PNG picture.
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "edition.h"

namespace {

// Every product id of the edition: the table's rows and the product-id groups
// through which the other models are reached.
std::vector<uint16_t> productIds() {
  std::vector<uint16_t> ids;
  for (const auto& row : kx::edition::supported_devices()) ids.push_back(row.product_id);
  for (int group = 1; !kx::edition::product_group(group).empty(); ++group)
    for (uint16_t id : kx::edition::product_group(group)) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// "uaccess" gives the user logged in at the seat the device node (systemd-logind);
// the "scanner" group, which Debian's SANE package makes, keeps working for others.
bool writeRules(const char* path) {
  std::ofstream out(path, std::ios::trunc);
  out << "# " << kx::edition::product_name << ": the logged-in user may use the edition's scanners.\n"
      << "ACTION==\"remove\", GOTO=\"" << kx::edition::product_folder_word << "_end\"\n"
      << "SUBSYSTEM!=\"usb\", GOTO=\"" << kx::edition::product_folder_word << "_end\"\n"
      << "ENV{DEVTYPE}!=\"usb_device\", GOTO=\"" << kx::edition::product_folder_word << "_end\"\n";
  char line[200];
  for (uint16_t id : productIds()) {
    std::snprintf(line, sizeof line,
                  "ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", MODE=\"0664\", GROUP=\"scanner\", "
                  "ENV{libsane_matched}=\"yes\", TAG+=\"uaccess\"\n",
                  kx::edition::brand_vendor_id, id);
    out << line;
  }
  out << "LABEL=\"" << kx::edition::product_folder_word << "_end\"\n";
  return bool(out);
}

bool writeIcon(const char* path) {
  const auto& ico = kx::edition::application_icon();
  const QImage icon = QImage::fromData(QByteArray(reinterpret_cast<const char*>(ico.data()), int(ico.size())), "ICO");
  return !icon.isNull() && icon.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_install_files UDEV_RULES ICON_PNG\n");
    return 2;
  }
  if (!writeRules(argv[1])) {
    std::fprintf(stderr, "write_install_files: cannot write %s\n", argv[1]);
    return 1;
  }
  if (!writeIcon(argv[2])) {
    std::fprintf(stderr, "write_install_files: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
