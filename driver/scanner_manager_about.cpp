// The about block and the io-control codes the device manager keeps.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edition.h"
#include "engine/kx_scanner_object.h"
#include "lang.h"
#include "platform/scanner_logger.h"
#include "scanner_manager.h"
#include "version.h"

namespace {

// Builds the about block, one flat buffer that holds a header followed by the texts and icon bytes
// it points to, and decides which io-control codes the manager answers itself. get_about_info
// collects the labelled rows first, adds up the bytes they need and writes only when the caller's
// buffer is large enough. The device rows are read from the handle at that moment; without a
// handle they carry a text saying that no device is connected. The header is filled in a local
// copy and goes into the buffer last.
struct about_item {
  std::string name;
  std::string value;
  std::string url;
};

std::string tr(const char* text) { return from_default_language(text, nullptr); }

// A device count as text, or why it is missing.
std::string count_text(int status, int count) {
  if (status == 0) return std::to_string(static_cast<unsigned>(count));
  // On failure the count itself tells the reason: -1 reads as 0xFFFFFFFF and gives the
  // communication text, while a count left at 0 gives the unsupported text.
  return tr(static_cast<unsigned>(count) == 0xFFFFFFFFu ? "与设备通信失败" : "设备不支持");
}

std::vector<about_item> collect_items(kx_scanner* handle, const std::string& web_text,
                                      const std::string& web_url) {
  std::vector<about_item> items;
  const std::string failed = tr("与设备通信失败");
  auto add = [&](const char* label, std::string value, std::string url = std::string()) {
    // An empty answer from the device becomes the failure text, so its row stays visible instead
    // of vanishing.
    if (value.empty()) value = failed;
    if (!value.empty()) items.push_back({tr(label), value, url});
  };
  add("制造商/开发商", tr(kx::edition::maker_name));
  add("公司网址", web_text, web_url);
  add("联系电话", tr(kx::edition::maker_telephone));
  add("地址", tr(kx::edition::maker_address));
  if (!handle) {
    const std::string none = tr("未连接设备");
    for (const char* label : {"固件版本", "序列号", "设备IP", "滚轴张数", "历史张数"})
      add(label, none);
    return items;
  }
  add("固件版本", handle->get_firmware_version());
  add("序列号", handle->get_serial_num());
  const std::string ip = handle->get_ip();
  if (ip.size() >= 11) add("设备IP", ip);
  const std::string model = handle->get_vendor_serial_num();
  if (!model.empty()) add("设备型号", model);
  std::string boot;
  if (handle->get_initial_boot_time(boot) == 0 && !boot.empty()) add("设备初始开机时间", boot);
  int count = 0;
  int status = handle->get_roller_num(count);
  add("滚轴张数", count_text(status, count));
  // Reset, so that a value left by the roller query cannot choose the failure text of this one.
  count = 0;
  status = handle->get_scanned_num(count);
  add("历史张数", count_text(status, count));
  return items;
}

// Places texts and bytes one after another behind the header.
class block_writer {
 public:
  explicit block_writer(char* base) : at_(base + sizeof(about_info)) {}
  char* put(const void* bytes, size_t size) {
    char* start = at_;
    memcpy(at_, bytes, size);
    at_ += size;
    return start;
  }
  // The terminator is copied too, so a text costs size() + 1 bytes; the sum in get_about_info must
  // count it the same way.
  char* put(const std::string& text) { return put(text.c_str(), text.size() + 1); }

 private:
  char* at_;
};

}  // namespace

int scanner_manager::get_about_info(kx_scanner* handle, void* data, unsigned* len) {
  if (!len) return SCANNER_ERR_INVALID_PARAMETER;
  const std::string title = tr(kx::edition::product_name);
  const std::string version = driver_version_text();
  const std::string notice = tr(kx::edition::rights_notice);
  const std::vector<uint8_t>& icon = kx::edition::application_icon();
  std::vector<about_item> items = collect_items(handle, web_text_, web_url_);
  const size_t slots = sizeof(about_info::items) / sizeof(about_info_item);
  // Keeps at least one slot unused. As head is zero-initialised, that slot's pointers stay null
  // behind the last row.
  if (items.size() > slots - 1) items.resize(slots - 1);

  // The 3 stands for the terminators of title, version and notice; the icon has none. A row with a
  // 4-byte name, a 6-byte value and no url adds 4 + 6 + 2 = 12.
  size_t needed = sizeof(about_info) + icon.size() + title.size() + version.size() +
                  notice.size() + 3;
  for (const auto& item : items)
    needed += item.name.size() + item.value.size() + 2 + (item.url.empty() ? 0 : item.url.size() + 1);
  // A null buffer serves as the size query: the caller reads the needed size from len and calls
  // again.
  if (!data || *len < needed) {
    *len = static_cast<unsigned>(needed);
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }

  // The pointers stored here lead into the caller's own buffer, so the block cannot be moved or
  // copied elsewhere without adjusting them.
  about_info head{};
  block_writer writer(static_cast<char*>(data));
  head.title = writer.put(title);
  head.version = writer.put(version);
  head.notice = writer.put(notice);
  head.icon_size = static_cast<uint32_t>(icon.size());
  head.icon = writer.put(icon.data(), icon.size());
  for (size_t i = 0; i < items.size(); ++i) {
    head.items[i].name = writer.put(items[i].name);
    head.items[i].value = writer.put(items[i].value);
    head.items[i].url = items[i].url.empty() ? nullptr : writer.put(items[i].url);
  }
  memcpy(data, &head, sizeof head);
  return 0;
}

int scanner_manager::copy_driver_log_path(void* data) {
  if (!data) return SCANNER_ERR_INVALID_PARAMETER;
  // The caller's buffer holds 260 bytes: a longer path is refused.
  constexpr size_t room = 260;
  const std::string copy = scanner_logger::instance().copy_log();
  if (copy.size() >= room) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  memcpy(data, copy.c_str(), copy.size() + 1);
  return 0;
}

int scanner_manager::control(kx_scanner* handle, unsigned code, void* data, unsigned* len) {
  if (code == IO_CTRL_CODE_GET_ABOUT_INFO) return get_about_info(handle, data, len);
  // Only a length of exactly 1 asks for the driver's log; the same code with another length goes
  // on to the scanner object.
  if (code == IO_CTRL_CODE_GET_DEVICE_LOG && len && *len == 1) return copy_driver_log_path(data);
  if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
  return handle->device_io_control(code, data, len);
}
