// The scanner object's part of the driver configuration file: folders, memory limit, CPU use.
#include "engine/kx_scanner_object.h"

#include "platform/driver_config.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A whole decimal number that fits the memory limit; false for anything else.
bool parse_megabytes(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

void kx_scanner::read_configuration() {
  temp_folder_ = with_slashes(read_config_value("path", "final_img"));
  if (temp_folder_.empty()) temp_folder_ = get_local_data_path() + "/imgs";
  while (temp_folder_.size() > 1 && temp_folder_.back() == '/') temp_folder_.pop_back();

  if (read_config_value("dump", "dumpusb") == "1") {
    dump_folder_ = with_slashes(read_config_value("dump", "usb_path"));
    if (dump_folder_.empty()) dump_folder_ = temp_folder_;
  }

  const std::string max_img = read_config_value("mem", "max_img");
  if (!max_img.empty()) {
    if (parse_megabytes(max_img, &memory_size_))
      log_printf(LOG_LEVEL_DEBUG, "Get the config file --->memory_size_ set is :%lld",
                 static_cast<long long>(memory_size_));
    else
      log_printf(LOG_LEVEL_WARNING, "max_img '%s' is not a number of megabytes, keeping %llu\n",
                 max_img.c_str(), static_cast<unsigned long long>(memory_size_));
  }

  const std::string advanced = read_config_value("cpu", "advanced");
  if (!advanced.empty()) {
    isx86_Advan_ = advanced != "0";
    log_printf(LOG_LEVEL_DEBUG, "Get the config file --->isx86_Advan_ set is :%d", isx86_Advan_);
  }

  // The folder holds image buffers only when memory fails; 0700 keeps other
  // users away from the pages.
  if (mkdir(temp_folder_.c_str(), 0700) != 0 && errno != EEXIST) {
    log_printf(LOG_LEVEL_WARNING, "create temporary image folder failed: %s\n",
               temp_folder_.c_str());
    temp_folder_.clear();
  } else {
    log_printf(LOG_LEVEL_DEBUG, "temporary image folder: %s\n", temp_folder_.c_str());
    temp_folder_ += '/';
  }
}
