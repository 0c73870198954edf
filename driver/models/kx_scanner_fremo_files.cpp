// Whole files of the device's file system through registers 41 to 44, the
// operations built on them, and the firmware update.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "edition.h"
#include "models/kx_scanner_fremo.h"
#include "platform/clock.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

using kx::clock::milliseconds;
namespace reg = fremo::reg;

namespace {

const char* const boot_time_path = "/usr/local/tavrin/PC_TIMES.txt";
const char* const scanner_info_path = "/usr/local/tavrin/scannerinfo.json";
const char* const syslog_path = "/var/log/syslog";
const char* const vendor_serial_path = "/home/linaro/dornell_sn";
const char* const device_log_name = "device.log";
// firmware_poll gives up after this time; its log text names 70 s as well, so change the two
// together.
constexpr milliseconds firmware_poll_limit{70000};

// The pointer leads into the argument's own buffer, so it is good only while that string lives, as
// it does within a log_printf call.
const char* or_null(const std::string& text) { return text.empty() ? "NULL" : text.c_str(); }

// The device log's host file: in the per-user data folder, never through a
// link, readable by its owner only.
int write_private_file(const std::string& path, const std::string& bytes) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and O_TRUNC
  // drops the log written before. The mode given here counts only when the file is created.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SCANNER_ERR_CREATE_FILE_FAILED;
  // Narrows the rights of a file that already existed, which open leaves as they were.
  fchmod(fd, 0600);
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from what was taken. A failure
  // midway leaves a partial file behind.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return SCANNER_ERR_WRITE_FILE_FAILED;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return SCANNER_ERR_OK;
}

}  // namespace

// The exchange has a fixed order: path length to file_path, path by bulk, size from file_size, the
// same size back to file_read, then the content by bulk. SCANNER_ERR_NO_DATA covers an empty path,
// a size of zero or less and an empty transfer. On every failure out is left empty.
int kx_scanner_fremo::read_control_device_files(const std::string& path, std::string& out) {
  out.clear();
  if (path.empty()) {
    log_printf(LOG_LEVEL_WARNING, "read_control_device_files is fail path is %s\n", "NULL");
    return SCANNER_ERR_NO_DATA;
  }
  // Held to the end, because the register writes and bulk transfers form one exchange; other
  // traffic under this lock in between would break the sequence.
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
  usb_->set_timeout(3000);
  int ret = write_register_stored(reg::file_path, static_cast<uint32_t>(path.size()));
  if (ret != SCANNER_ERR_OK) return ret;
  std::string bytes = path;
  int len = static_cast<int>(bytes.size());
  ret = usb_->write_bulk(&bytes[0], &len);
  if (ret != SCANNER_ERR_OK) return ret;
  uint32_t value = 0;
  ret = read_register_stored(reg::file_size, value);
  if (ret != SCANNER_ERR_OK) return ret;
  // Read as signed, so a register value of 0x80000000 or more turns negative. It passes the upper
  // limit below and is caught by the test for zero or less, before a buffer is sized from it.
  const int32_t size = static_cast<int32_t>(value);
  if (size > fremo::max_device_file) {
    log_printf(LOG_LEVEL_WARNING, "read_control_device_files size %d too large\n", size);
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  if (size <= 0) {
    log_printf(LOG_LEVEL_WARNING, "read_control_device_files get buffer is NULL %d\n", size);
    return SCANNER_ERR_NO_DATA;
  }
  ret = write_register_stored(reg::file_read, value);
  if (ret != SCANNER_ERR_OK) return ret;
  out.assign(static_cast<size_t>(size), '\0');
  len = size;
  ret = usb_->read_bulk(&out[0], &len);
  if (ret != SCANNER_ERR_OK) {
    out.clear();
    return ret;
  }
  // The content is taken in a single bulk read, and len now holds what really arrived. A short
  // transfer shrinks the result, so no zero padding is passed on as file content.
  out.resize(static_cast<size_t>(len > 0 ? len : 0));
  if (out.empty()) {
    log_printf(LOG_LEVEL_WARNING, "read_control_device_files get buffer is NULL %d\n", len);
    return SCANNER_ERR_NO_DATA;
  }
  return SCANNER_ERR_OK;
}

// Makes two exchanges under one lock: path length and path, then content length and content. Each
// length goes to its register before the bytes it announces. Empty content is refused, so a device
// file cannot be emptied this way; reset_total_scanned relies on that.
int kx_scanner_fremo::write_control_device_files(const std::string& path,
                                                 const std::string& content) {
  if (path.empty() || content.empty()) {
    log_printf(LOG_LEVEL_WARNING, " write_control_device_files is fail path is %s str is %s\n",
               or_null(path), or_null(content));
    return SCANNER_ERR_INVALID_PARAMETER;
  }
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
  usb_->set_timeout(2000);
  int ret = write_register_stored(reg::file_path, static_cast<uint32_t>(path.size()));
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "write_control_device_files write_register [SR_SET_JSON_PATH] is fail\n");
    return ret;
  }
  // write_bulk is given a pointer to writable memory, so path and content, both const, are copied
  // first.
  std::string bytes = path;
  int len = static_cast<int>(bytes.size());
  ret = usb_->write_bulk(&bytes[0], &len);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "write_control_device_files write_bulk path is fail \n");
    return ret;
  }
  ret = write_register_stored(reg::file_content, static_cast<uint32_t>(content.size()));
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "write_control_device_files write_register [SR_SET_JSON] is fail \n");
    return ret;
  }
  bytes = content;
  len = static_cast<int>(bytes.size());
  ret = usb_->write_bulk(&bytes[0], &len);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "write_control_device_files write_bulk str is fail \n");
    return ret;
  }
  return SCANNER_ERR_OK;
}

std::string kx_scanner_fremo::get_vendor_serial_num() {
  std::string out;
  // A failed read and a missing serial number look the same to the caller: both give an empty
  // string.
  if (read_control_device_files(vendor_serial_path, out) != SCANNER_ERR_OK) out.clear();
  return out;
}

int kx_scanner_fremo::set_vendor_serial_num(std::string& sn) {
  if (sn.empty()) return SCANNER_ERR_NO_DATA;
  return write_control_device_files(vendor_serial_path, sn);
}

int kx_scanner_fremo::set_initial_boot_time(std::string& time) {
  return write_control_device_files(boot_time_path, time);
}

// Reads the stored time and, only when the device answers with no data, stamps it with the current
// host time first. Other errors never cause a write, so a broken transfer cannot replace an
// existing stamp.
int kx_scanner_fremo::get_initial_boot_time(std::string& time) {
  int ret = read_control_device_files(boot_time_path, time);
  if (ret == SCANNER_ERR_NO_DATA) {
    // The date and time alone: the log's line prefix ("--->") is no part of
    // a time the user is shown.
    char now[40] = {};
    kx_get_current_time(now, nullptr);
    // The pattern is used only for its length: the first 19 characters are kept, and the prefix
    // after them is cut.
    ret = write_control_device_files(boot_time_path, std::string(now).substr(0, strlen("YYYY-MM-DD hh:mm:ss")));
    // Reads the stamp back, so the caller gets what the device stored and not what was sent.
    if (ret == SCANNER_ERR_OK) ret = read_control_device_files(boot_time_path, time);
  }
  // Earlier drivers stamped the device with the prefix; shown without it.
  const std::string arrow = "--->";
  // The length is tested first because size() is unsigned: with fewer than four characters the
  // subtraction would wrap. A stored text of 23 characters ending in the arrow is cut to 19.
  if (time.size() >= arrow.size() && time.compare(time.size() - arrow.size(), arrow.size(), arrow) == 0)
    time.resize(time.size() - arrow.size());
  if (ret != SCANNER_ERR_OK) time.clear();
  return ret;
}

int kx_scanner_fremo::reset_total_scanned() {
  std::string text;
  int ret = read_control_device_files(scanner_info_path, text);
  if (ret != SCANNER_ERR_OK) return ret;
  // With exceptions switched off, bad JSON gives a discarded value; is_object() is false for it,
  // so it takes the same path as a document without the key.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  std::string out;
  if (doc.is_object() && doc.contains("TotalScanned")) {
    doc["TotalScanned"] = 0;
    out = doc.dump();
  } else {
    log_printf(LOG_LEVEL_WARNING, "%s holds no \"TotalScanned\"\n", scanner_info_path);
  }
  // Without the key, out is still empty and write_control_device_files refuses it with
  // SCANNER_ERR_INVALID_PARAMETER, so the file on the device keeps its content.
  return write_control_device_files(scanner_info_path, out);
}

// Despite its name it hands back no count: the arguments are ignored. The galtu model has its
// total zeroed in the JSON file, while other models get a read of total_reset, whose value is
// dropped and whose result is returned.
int kx_scanner_fremo::get_history_count(unsigned, void*, unsigned*) {
  if (model_ == kx::edition::model_code::galtu) return reset_total_scanned();
  uint32_t dropped = 0;
  return read_register_stored(reg::total_reset, dropped);
}

// On success log receives the path of the host copy, not the text. An empty device log also
// returns SCANNER_ERR_OK but leaves log untouched and writes no file.
int kx_scanner_fremo::get_device_log(std::string& log) {
  if (!firmware_sup_log_export_) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  std::string bytes;
  {
    // The lock covers just the device exchange; the block ends before the host file is written, so
    // slow disk work does not hold up USB traffic.
    std::lock_guard<std::recursive_mutex> lock(io_lock_);
    if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
    usb_->set_timeout(3000);
    const std::string path = syslog_path;
    int ret = write_register_stored(reg::file_path, static_cast<uint32_t>(path.size()));
    if (ret != SCANNER_ERR_OK) return ret;
    std::string out = path;
    int len = static_cast<int>(out.size());
    ret = usb_->write_bulk(&out[0], &len);
    if (ret != SCANNER_ERR_OK) return ret;
    uint32_t value = 0;
    ret = read_register_stored(reg::file_size, value);
    if (ret != SCANNER_ERR_OK) return ret;
    const int32_t size = static_cast<int32_t>(value);
    if (size <= 0) return SCANNER_ERR_OK;
    if (size > fremo::max_device_file) return SCANNER_ERR_INSUFFICIENT_MEMORY;
    ret = write_register_stored(reg::file_read, value);
    if (ret != SCANNER_ERR_OK) return ret;
    bytes.assign(static_cast<size_t>(size), '\0');
    size_t got = 0;
    // Unlike read_control_device_files this reads in pieces of at most piece_bytes and needs the
    // whole announced size: a short piece is continued, not taken as the end.
    while (got < bytes.size()) {
      len = static_cast<int>(std::min<size_t>(bytes.size() - got, fremo::piece_bytes));
      ret = usb_->read_bulk(&bytes[got], &len);
      // A successful read of no bytes would leave got unchanged and the loop running forever, so
      // it counts as a time-out.
      if (ret == SCANNER_ERR_OK && len <= 0) ret = SCANNER_ERR_TIMEOUT;
      if (ret != SCANNER_ERR_OK) return ret;
      got += static_cast<size_t>(len);
    }
  }
  std::string folder = get_local_data_path();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The result is not needed: an existing folder is the normal case, and if the folder is really
  // missing, opening the file below fails. Only the last level of the path is created.
  mkdir(folder.c_str(), 0700);
  const std::string path = folder + device_log_name;
  const int ret = write_private_file(path, bytes);
  if (ret != SCANNER_ERR_OK) return ret;
  log = path;
  log_printf(LOG_LEVEL_DEBUG, "log path:%s ret:%s buffersize: %d\n", path.c_str(),
             kx_scanner_err_name(ret), static_cast<int>(bytes.size()));
  return SCANNER_ERR_OK;
}

// Polls every 20 ms until a final state. For ended_2 and ended_3 the matching acknowledge register
// is read, and the outcome of that read is the result. The time limit is tested after the state,
// so a final state seen late still wins.
int kx_scanner_fremo::firmware_poll() {
  const auto limit = kx::clock::deadline_after(firmware_poll_limit);
  while (true) {
    uint32_t state = 0;
    const int ret = read_register_stored(reg::firmware_state, state);
    if (ret != SCANNER_ERR_OK) return ret;
    uint32_t dropped = 0;
    if (state == fremo::update_state::ended_2) return read_register_stored(reg::firmware_ack_2, dropped);
    if (state == fremo::update_state::ended_3) return read_register_stored(reg::firmware_ack_3, dropped);
    if (state == fremo::update_state::done) return SCANNER_ERR_OK;
    if (kx::clock::now() >= limit) {
      log_printf(LOG_LEVEL_WARNING, "firmware update: no final state after 70 s\n");
      return SCANNER_ERR_TIMEOUT;
    }
    kx::clock::sleep_for(milliseconds(20));
  }
}

// Sends the file size, then the bytes in pieces, then asks whether the device accepted them, and
// only then polls for the end. The lock is held throughout, polling included, so other work that
// needs it can wait for more than a minute.
int kx_scanner_fremo::update_firmware(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), &fclose);
  if (!file) return SCANNER_ERR_OPEN_FILE_FAILED;
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (fseek(file.get(), 0, SEEK_END) != 0) return SCANNER_ERR_OPEN_FILE_FAILED;
  const long size = ftell(file.get());
  // Keeps the size within a positive 32-bit value, so the cast for the size register loses
  // nothing.
  if (size < 0 || size > 0x7FFFFFFFL) return SCANNER_ERR_OPEN_FILE_FAILED;
  fseek(file.get(), 0, SEEK_SET);
  if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
  int ret = write_register_stored(reg::firmware_size, static_cast<uint32_t>(size));
  if (ret != SCANNER_ERR_OK) return ret;

  std::vector<uint8_t> piece(fremo::piece_bytes);
  long left = size, at = 0;
  while (left > 0) {
    // Seeks each time because the device may take less than was read. If 1000 bytes are read and
    // len comes back as 600, the next piece starts at 600 and not at 1000.
    fseek(file.get(), at, SEEK_SET);
    const size_t want = static_cast<size_t>(std::min<long>(left, fremo::piece_bytes));
    const size_t got = fread(piece.data(), 1, want, file.get());
    if (got == 0) return SCANNER_ERR_OPEN_FILE_FAILED;
    int len = static_cast<int>(got);
    ret = usb_->write_bulk(piece.data(), &len);
    if (ret != SCANNER_ERR_OK) return ret;
    // No progress would repeat the same piece forever.
    if (len <= 0) return SCANNER_ERR_IO;
    at += len;
    left -= len;
  }
  kx::clock::sleep_for(milliseconds(200));
  uint32_t accepted = 0;
  ret = read_register_stored(reg::firmware_accepted, accepted);
  if (ret != SCANNER_ERR_OK) return ret;
  if (accepted == 0) return status_firmware_refused;
  return firmware_poll();
}
