// A TWAIN application's side of the real stack for the data source's tests:
// our manager loaded with dlopen, dornelltwain.ds found through
// $TWAIN_DS_PATH, the SANE library through the registry, the driver over the
// emulated scanners.
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <twain/twain_types.h>

#include "edition.h"
#include "handle_memory.h"
#include "registry.h"
#include "sim.h"

namespace ds_test {

using namespace Twpp;

inline std::string program_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  return exe.substr(0, exe.rfind('/') + 1);
}

inline std::string test_root() {
  const char* root = getenv("KX_TEST_ROOT");
  return root ? root : "/tmp";
}

inline std::string data_folder() { return std::string(getenv("XDG_DATA_HOME")) + "/" + kx::edition::product_folder_word; }

inline void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// debug.cfg of the SANE library and the data source, English texts and every log line.
inline void write_debug_cfg(const std::string& twain_app) {
  mkdir(data_folder().c_str(), 0755);
  mkdir((data_folder() + "/config").c_str(), 0755);
  write_file(data_folder() + "/config/debug.cfg",
             "[language]\ncode-page=20127\n[log]\ntwain-level=0\n[twain-app]\n" + twain_app);
}

// The data source's log, the SANE library's TWAIN log file (UTF-16LE), as ASCII text.
inline std::string twain_log() {
  const std::string bytes = read_file(data_folder() + "/Log/" +
                                      std::string(program_invocation_short_name) + "_twain.log");
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned code = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (code == 0xFEFF) continue;
    text.push_back(code < 0x80 ? static_cast<char>(code) : '?');
  }
  return text;
}

inline nlohmann::json fremo_device(int sheets, bool duplex, const std::string& size = "A4", int dpi = 200) {
  const auto& row = kx::edition::supported_devices().front();
  return {{"id", "fremo1"},
          {"model", "fremo"},
          {"vendor_id", row.vendor_id},
          {"product_id", row.product_id},
          {"serial", "DN500SIM00000072"},
          {"ports", {2}},
          {"firmware", "GT303C0601DN00000001"},
          {"paper", {{"sheets", sheets}, {"size", size}, {"dpi", dpi}, {"duplex", duplex}}}};
}

// An emulated scanner of a model family ("fremo", "brelo" or "cindra") holding
// duplex A4 sheets; the ids come from the edition's rows and product groups.
// "fremo" is the DS-500 (Galtu option set); "eskel-fremo" the DS-320 of the
// Fremo code and "dulvar" the DS-440 of the Cindra family's Dulvar code.
inline nlohmann::json family_device(const std::string& family, int sheets) {
  if (family == "fremo") return fremo_device(sheets, true);
  if (family == "eskel-fremo") {
    nlohmann::json device = fremo_device(sheets, true);
    device["product_id"] = kx::edition::product_group(2).front();
    device["serial"] = "DN320SIM00000072";
    device["firmware"] = "FM303C0601DN00000001";
    return device;
  }
  const bool brelo = family == "brelo";
  const bool dulvar = family == "dulvar";
  nlohmann::json device = {{"id", family + "1"},
                           {"model", brelo ? "brelo" : "cindra"},
                           {"vendor_id", kx::edition::brand_vendor_id},
                           {"product_id", kx::edition::product_group(brelo ? 1 : dulvar ? 4 : 3).front()},
                           {"serial", brelo ? "DS2100000001" : "CD0123456789AB"},
                           {"firmware", brelo ? "BR210A01" : "CDRA230801"},
                           {"paper", {{"sheets", sheets}, {"size", "A4"}, {"duplex", true}}}};
  if (brelo) device["paper"]["color"] = true;
  if (!brelo) device["ports"] = {4};
  return device;
}

// The scale of the driver's and the emulator's waits for scans of a family:
// the Cindra family's short limits, scaled down, run out on a loaded machine
// before the emulator has drawn a page, so it scans at its own pace.
inline std::string scan_time_scale(const std::string& family) { return family == "cindra" ? "1" : "0.05"; }

// Where the environment points the stack; called before the manager loads.
// driver_folder: the folder DriverPath64 names, the program's own by default.
inline void prepare_environment(const std::string& twain_app = "log-all-triple=1\n",
                                std::string folder = std::string()) {
  setenv("KX_USB_BACKEND", "sim", 1);
  setenv("KX_TIME_SCALE", "0.05", 1);
  setenv("TWAIN_DS_PATH", program_folder().c_str(), 1);
  if (folder.empty()) {
    folder = program_folder();
    folder.pop_back();
  }
  kx::registry::set_string(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key, "DriverPath64",
                           folder);
  write_debug_cfg(twain_app);
}

// Notifications the manager delivers to the application's callback.
class notifications {
 public:
  static TW_UINT16 callback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF ref) {
    auto* self = static_cast<notifications*>(ref);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->received_.push_back(msg);
    self->changed_.notify_all();
    return TWRC_SUCCESS;
  }
  bool wait_for(TW_UINT16 msg, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, limit, [&] {
      for (TW_UINT16 m : received_)
        if (m == msg) return true;
      return false;
    });
  }
  size_t count(TW_UINT16 msg) {
    std::lock_guard<std::mutex> lock(lock_);
    size_t n = 0;
    for (TW_UINT16 m : received_) n += m == msg;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(lock_);
    received_.clear();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TW_UINT16> received_;
};

class session {
 public:
  session() {
    module_ = dlopen((program_folder() + "libtwaindsm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_) entry_ = reinterpret_cast<DSMENTRYPROC>(dlsym(module_, "DSM_Entry"));
  }
  ~session() {
    // A source left enabled or mid-transfer refuses the close: its transfers
    // are ended and it is disabled first (calls out of state just fail). The
    // manager keeps a source that stays open to the process's exit.
    if (source_open_ && close_source() != TWRC_SUCCESS) {
      TW_PENDINGXFERS pending{};
      call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
      call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
      TW_USERINTERFACE ui{};
      call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
      close_source();
    }
    if (manager_open_) {
      TW_MEMREF parent = nullptr;
      entry_(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    }
    if (module_) dlclose(module_);
  }
  bool loaded() const { return entry_ != nullptr; }
  // Unloads the manager as an application that leaves without closing does.
  void unload_manager() {
    if (module_) dlclose(module_);
    module_ = nullptr;
    manager_open_ = source_open_ = false;
  }

  TW_UINT16 open_manager(const char* name = "tester") {
    app = TW_IDENTITY{};
    app.ProtocolMajor = 2;
    app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
    strcpy(app.ProductName, name);
    TW_MEMREF parent = nullptr;
    const TW_UINT16 rc = entry_(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
    manager_open_ = rc == TWRC_SUCCESS;
    return rc;
  }
  // Opens the source and registers the callback.
  TW_UINT16 open_source(bool with_callback = true) {
    source = TW_IDENTITY{};
    strcpy(source.ProductName, "Dornell Kelpa Scanner");
    const TW_UINT16 rc = entry_(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
    source_open_ = rc == TWRC_SUCCESS;
    if (source_open_ && with_callback) {
      TW_CALLBACK2 cb{reinterpret_cast<TW_MEMREF>(&notifications::callback), reinterpret_cast<TW_UINTPTR>(&events), 0};
      EXPECT_EQ(entry_(&app, &source, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &cb), TWRC_SUCCESS);
    }
    return rc;
  }
  TW_UINT16 close_source() {
    const TW_UINT16 rc = call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    if (rc == TWRC_SUCCESS) source_open_ = false;
    return rc;
  }
  TW_UINT16 call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return entry_(&app, &source, dg, dat, msg, data);
  }
  TW_UINT16 manager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return entry_(&app, nullptr, dg, dat, msg, data);
  }
  // The source's condition code of the call before.
  TW_UINT16 status() {
    TW_STATUS s{0xFFFF, 0};
    call(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
    return s.ConditionCode;
  }
  TW_UINT16 manager_status() {
    TW_STATUS s{0xFFFF, 0};
    manager(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
    return s.ConditionCode;
  }
  TW_UINT16 enable(bool show_ui) {
    TW_USERINTERFACE ui{static_cast<TW_BOOL>(show_ui), 0, nullptr};
    return call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  TW_UINT16 disable() {
    TW_USERINTERFACE ui{0, 0, nullptr};
    return call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  }
  // Sets a one-value capability.
  template <typename T> TW_UINT16 set_cap(TW_UINT16 id, TW_UINT16 type, T value) {
    TW_ENTRYPOINT e{};
    e.Size = sizeof(e);
    manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
    TW_HANDLE h = e.DSM_MemAllocate(sizeof(TW_ONEVALUE));
    auto* one = static_cast<TW_ONEVALUE*>(locked(h));
    one->ItemType = type;
    one->Item = 0;
    memcpy(&one->Item, &value, sizeof(T));
    TW_CAPABILITY cap{id, TWON_ONEVALUE, h};
    const TW_UINT16 rc = call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    // The source may answer with a container of its own in place of ours.
    if (cap.hContainer != h) e.DSM_MemFree(cap.hContainer);
    e.DSM_MemFree(h);
    return rc;
  }
  // MsgSupport of a capability, 0 when not registered.
  TW_INT32 query_support(TW_UINT16 id) {
    TW_CAPABILITY cap{id, 0, nullptr};
    if (call(DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, &cap) != TWRC_SUCCESS || !cap.hContainer) return -1;
    const TW_INT32 value = static_cast<TW_INT32>(static_cast<TW_ONEVALUE*>(locked(cap.hContainer))->Item);
    free_handle(cap.hContainer);
    return value;
  }
  void free_handle(TW_HANDLE h) {
    TW_ENTRYPOINT e{};
    e.Size = sizeof(e);
    manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
    e.DSM_MemFree(h);
  }

  TW_IDENTITY app{};
  TW_IDENTITY source{};
  notifications events;

 private:
  void* module_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  bool manager_open_ = false;
  bool source_open_ = false;
};

// Waits until the log holds text.
inline bool wait_for_log(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (twain_log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The state named in the last triplet line of the log.
inline std::string last_logged_state() {
  const std::string log = twain_log();
  const size_t at = log.rfind("]DSEntry(");
  if (at == std::string::npos) return "";
  const size_t dash = log.rfind(" - ", at);
  return dash == std::string::npos ? "" : log.substr(dash + 3, at - dash - 3);
}

}  // namespace ds_test
