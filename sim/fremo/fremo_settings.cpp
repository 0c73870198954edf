// The settings an emulated Fremo device takes from its scenario entry.
#include "fremo_settings.h"

#include "device_files.h"

namespace kxsim::fremo {

namespace {

// Fills the settings from a scenario entry, where an absent field keeps its default, and then
// builds the table of files the device holds. Generated contents, such as a system log cut to the
// exact byte count asked for, go in first, and the entry's own files are laid over them. Errors
// inside load become false with *error set; fields read before the error stay changed, so a failed
// object should be dropped, as make_fremo does.
std::string default_syslog(size_t bytes) {
  std::string log;
  for (int line = 1; log.size() < bytes; ++line)
    log += "Jan  1 00:00:" + std::to_string(line % 60) + " fremo scanner[" + std::to_string(line) +
           "]: emulated log line\n";
  log.resize(bytes);
  return log;
}

}  // namespace

bool fremo_settings::load(const nlohmann::json& e, std::string* error) {
  try {
    firmware = e.value("firmware", firmware);
    // "device_serial" wins over "serial", and the default comes last. The inner lookup runs in
    // either case, so a "serial" of the wrong type fails the load even when "device_serial" is
    // given.
    serial = e.value("device_serial", e.value("serial", serial));
    motor_version = e.value("motor_version", motor_version);
    ip = e.value("ip", ip);
    total_count = e.value("total_count", total_count);
    roller_count = e.value("roller_count", roller_count);
    sleeping = e.value("sleeping", sleeping);
    sleep_time = e.value("sleep_time", sleep_time);
    counting_mode = e.value("counting_mode", counting_mode);
    feed_strength = e.value("feed_strength", feed_strength);
    poison = e.value("poison", poison);
    jpeg_quality = e.value("jpeg_quality", jpeg_quality);
    text_nul = e.value("text_nul", text_nul);
    text_trailing = e.value("text_trailing", text_trailing);
    stop_before_drain = e.value("stop_before_drain", stop_before_drain);
    if (e.contains("buffer_bytes")) {
      // Read as signed so that -1 is caught by the test below instead of turning into a huge
      // size_t.
      const int64_t n = e.at("buffer_bytes").get<int64_t>();
      if (n < 1) throw std::runtime_error("buffer_bytes below 1");
      buffer_bytes = size_t(n);
    }
    if (e.contains("leftover")) {
      leftover_packets = e.at("leftover").value("packets", 0);
      leftover_images = e.at("leftover").value("images", 0);
    }
    if (e.contains("calibration")) calibration = e.at("calibration").get<std::vector<std::string>>();
    if (e.contains("timing")) {
      const auto& t = e.at("timing");
      timing.feed_ms = t.value("feed_ms", timing.feed_ms);
      timing.process_ms = t.value("process_ms", timing.process_ms);
      timing.stopscan_ms = t.value("stopscan_ms", timing.stopscan_ms);
      timing.stop_wait_ms = t.value("stop_wait_ms", timing.stop_wait_ms);
      timing.double_feed_image_ms = t.value("double_feed_image_ms", timing.double_feed_image_ms);
      timing.busy_after_stop_ms = t.value("busy_after_stop_ms", timing.busy_after_stop_ms);
      timing.calibration_ms = t.value("calibration_ms", timing.calibration_ms);
    }
    if (e.contains("firmware_update")) {
      const auto& u = e.at("firmware_update");
      update.refuse = u.value("refuse", update.refuse);
      update.refuse_piece = u.value("refuse_piece", update.refuse_piece);
      if (u.contains("states")) update.states = u.at("states").get<std::vector<uint32_t>>();
      // Register 258 repeats the last state once the list is used up, so there must be at least
      // one.
      if (update.states.empty()) throw std::runtime_error("firmware_update.states is empty");
    }
    // Built after total_count was read, so that the file and the setting show the same count.
    files[path_scannerinfo] =
        nlohmann::json{{"Model", "DS-500"}, {"TotalScanned", total_count}}.dump();
    files[path_syslog] = default_syslog(e.value("syslog_bytes", size_t(4096)));
    files[path_vendor_serial] = e.value("vendor_serial", std::string("VSN-DN-0001"));
    if (e.contains("boot_time")) files[path_pc_times] = e.at("boot_time").get<std::string>();
    // Comes after the generated files so that an entry can replace one by path, or remove it with
    // null, which makes it absent rather than empty.
    if (e.contains("files")) {
      for (const auto& f : e.at("files").items()) {
        if (f.value().is_null())
          files.erase(f.key());
        else
          files[f.key()] = f.value().get<std::string>();
      }
    }
    if (e.contains("reported_sizes"))
      reported_sizes = e.at("reported_sizes").get<std::map<std::string, uint32_t>>();
    // Tested last, after the other fields are stored; 0 and 101 are refused, 1 and 100 pass.
    if (jpeg_quality < 1 || jpeg_quality > 100) throw std::runtime_error("jpeg_quality out of 1..100");
  } catch (const std::exception& ex) {
    if (error) *error = std::string("fremo: ") + ex.what();
    return false;
  }
  return true;
}

}  // namespace kxsim::fremo
