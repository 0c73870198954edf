// The files the Fremo device keeps that the host reads and writes.
#pragma once

namespace kxsim::fremo {

inline constexpr const char* path_pc_times = "/usr/local/tavrin/PC_TIMES.txt";
inline constexpr const char* path_scannerinfo = "/usr/local/tavrin/scannerinfo.json";
inline constexpr const char* path_syslog = "/var/log/syslog";
inline constexpr const char* path_vendor_serial = "/home/linaro/dornell_sn";

}  // namespace kxsim::fremo
