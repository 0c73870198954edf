// The time of log lines and of the time exports.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <mutex>

#include "driver_config.h"
#include "kx_scanner.h"

namespace {

struct time_zone_record {
  long bias = 0;  // seconds, UTC minus local time
  bool adjust = true;
};

// Recorded at the first call of the process.
const time_zone_record& recorded_time_zone() {
  static const time_zone_record record = [] {
    time_zone_record r;
    tzset();
    r.bias = timezone;
    r.adjust = read_config_value("time", "adjust") != "no";
    return r;
  }();
  return record;
}

}  // namespace

extern "C" void kx_get_current_time(char* buffer, struct tm* t) {
  const time_zone_record& recorded = recorded_time_zone();
  time_t now = time(nullptr);
  struct tm local;
  {
    // tzset() rewrites the C library's time-zone globals that localtime_r
    // and `timezone` read: one thread at a time.
    static std::mutex time_zone_lock;
    std::lock_guard<std::mutex> lock(time_zone_lock);
    localtime_r(&now, &local);
    if (recorded.adjust) {
      tzset();
      const long bias = timezone;
      if (bias != recorded.bias && bias != -recorded.bias) {
        now += recorded.bias;
        localtime_r(&now, &local);
      }
    }
  }
  if (t) *t = local;
  if (buffer) {
    // The caller's buffer holds 24 bytes.
    char text[64];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d--->", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const size_t n = std::min<size_t>(strlen(text), 23);
    memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
}

extern "C" void kx_get_current_time_w(wchar_t* buffer, struct tm* t) {
  struct tm local;
  kx_get_current_time(nullptr, &local);
  if (t) *t = local;
  if (buffer)
    swprintf(buffer, 40, L"%04d-%02d-%02d %02d:%02d:%02d--->", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}
