// velkora_ds: the data source object, one per application that opened the
// source, over the SANE library's driver object.
//
// Its members live in several files:
//   velkora_ds.cpp          the object's life, the driver status mapping, the triplet wrapper
//   ds_entry.cpp            DS_Entry, the source's one export
//   source_lifecycle.cpp    open and close, the user interface, events, custom data
//   pending_transfers.cpp   pending transfers, memory setup, native and memory transfers
//   file_transfer.cpp       the file transfer and its setup record
//   image_info.cpp          image information, extended information, the image layout
//   caps/capability_table.cpp  handler lookup, QUERYSUPPORT, RESETALL, CAP_SUPPORTEDCAPS
//   caps/registration.cpp   the capabilities registered at each open; their handlers are
//                           the caps/*_caps.cpp files (caps/cap_handlers.h)
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sane/sane.h>

#include "sane_invoker.h"
#include "twpp/capability.h"
#include "twpp/result.h"
#include "twpp/source_from_this.h"

class velkora_ds;
using CapHandler = std::function<Twpp::Result(Twpp::Msg, Twpp::Capability&)>;

// Driver status to TWAIN condition code.
Twpp::TW_UINT16 scannerStatusToCC(int status);

// Scan status of an instance.
enum ScanStatus { ScanClosed = 0, ScanIdle = 1, ScanStarting = 2, ScanWorking = 3, ScanFinished = 4 };

class velkora_ds : public Twpp::SourceFromThis<velkora_ds, false> {
 public:
  velkora_ds();
  ~velkora_ds() override;

  int handle_scanner_event(int event);

 protected:
  Twpp::Result call(const Twpp::TW_IDENTITY& origin, Twpp::TW_UINT32 dg, Twpp::TW_UINT16 dat, Twpp::Msg msg,
                    void* data) override;

  Twpp::Result capabilityGet(const Twpp::TW_IDENTITY&, Twpp::Capability& cap) override;
  Twpp::Result capabilityGetCurrent(const Twpp::TW_IDENTITY&, Twpp::Capability& cap) override;
  Twpp::Result capabilityGetDefault(const Twpp::TW_IDENTITY&, Twpp::Capability& cap) override;
  Twpp::Result capabilityQuerySupport(const Twpp::TW_IDENTITY&, Twpp::Capability& cap) override;
  Twpp::Result capabilityReset(const Twpp::TW_IDENTITY&, Twpp::Capability& cap) override;
  Twpp::Result capabilityResetAll(const Twpp::TW_IDENTITY&) override;
  Twpp::Result capabilitySet(const Twpp::TW_IDENTITY&, Twpp::Capability& cap) override;
  Twpp::Result customDataGet(const Twpp::TW_IDENTITY&, Twpp::TW_CUSTOMDSDATA& data) override;
  Twpp::Result customDataSet(const Twpp::TW_IDENTITY&, Twpp::TW_CUSTOMDSDATA& data) override;
  Twpp::Result deviceEventGet(const Twpp::TW_IDENTITY&) override;
  Twpp::Result eventProcess(const Twpp::TW_IDENTITY&, Twpp::TW_EVENT& event) override;
  Twpp::Result identityOpenDs(const Twpp::TW_IDENTITY&) override;
  Twpp::Result identityCloseDs(const Twpp::TW_IDENTITY&) override;
  Twpp::Result pendingXfersGet(const Twpp::TW_IDENTITY&, Twpp::TW_PENDINGXFERS& data) override;
  Twpp::Result pendingXfersEnd(const Twpp::TW_IDENTITY&, Twpp::TW_PENDINGXFERS& data) override;
  Twpp::Result pendingXfersReset(const Twpp::TW_IDENTITY&, Twpp::TW_PENDINGXFERS& data) override;
  Twpp::Result pendingXfersStopFeeder(const Twpp::TW_IDENTITY&, Twpp::TW_PENDINGXFERS& data) override;
  Twpp::Result setupFileXferGet(const Twpp::TW_IDENTITY&, Twpp::TW_SETUPFILEXFER& data) override;
  Twpp::Result setupFileXferGetDefault(const Twpp::TW_IDENTITY&, Twpp::TW_SETUPFILEXFER& data) override;
  Twpp::Result setupFileXferSet(const Twpp::TW_IDENTITY&, Twpp::TW_SETUPFILEXFER& data) override;
  Twpp::Result setupFileXferReset(const Twpp::TW_IDENTITY&, Twpp::TW_SETUPFILEXFER& data) override;
  Twpp::Result setupMemXferGet(const Twpp::TW_IDENTITY&, Twpp::TW_SETUPMEMXFER& data) override;
  Twpp::Result userInterfaceDisable(const Twpp::TW_IDENTITY&, Twpp::TW_USERINTERFACE& ui) override;
  Twpp::Result userInterfaceEnable(const Twpp::TW_IDENTITY&, Twpp::TW_USERINTERFACE& ui) override;
  Twpp::Result userInterfaceEnableUiOnly(const Twpp::TW_IDENTITY&, Twpp::TW_USERINTERFACE& ui) override;
  Twpp::Result extImageInfoGet(const Twpp::TW_IDENTITY&, Twpp::TW_EXTIMAGEINFO& data) override;
  Twpp::Result imageFileXferGet(const Twpp::TW_IDENTITY&) override;
  Twpp::Result imageInfoGet(const Twpp::TW_IDENTITY&, Twpp::TW_IMAGEINFO& data) override;
  Twpp::Result imageLayoutGet(const Twpp::TW_IDENTITY&, Twpp::TW_IMAGELAYOUT& data) override;
  Twpp::Result imageLayoutGetDefault(const Twpp::TW_IDENTITY&, Twpp::TW_IMAGELAYOUT& data) override;
  Twpp::Result imageLayoutSet(const Twpp::TW_IDENTITY&, Twpp::TW_IMAGELAYOUT& data) override;
  Twpp::Result imageLayoutReset(const Twpp::TW_IDENTITY&, Twpp::TW_IMAGELAYOUT& data) override;
  Twpp::Result imageMemXferGet(const Twpp::TW_IDENTITY&, Twpp::TW_IMAGEMEMXFER& data) override;
  Twpp::Result imageNativeXferGet(const Twpp::TW_IDENTITY&, Twpp::TW_HANDLE& data) override;

 private:
  friend class Twpp::SourceFromThis<velkora_ds, false>;

  Twpp::Result showSettingUi(Twpp::TW_USERINTERFACE& ui, bool uiOnly);
  bool takeClosePending();
  void closeRequestThread();
  void startCloseThread();
  // Joins the close-request thread; with forGood, none starts until the next open.
  void joinCloseThread(bool forGood);
  void releaseMemoryTransfer();
  // A wait for a page found none: the scan is over. A scan that a device
  // fault ended answers the fault and asks the application to close; a
  // finished one answers TWRC_FAILURE with TWCC_SUCCESS.
  Twpp::Result scanEnded();
  // The condition code of a fault that ended the scan; TWCC_SUCCESS for a
  // scan that ended normally or on request.
  Twpp::TW_UINT16 faultCondition();
  // Stops the scan, waits for it to end and drops every page it left, so
  // that the next enable starts with the sheets fed after this.
  void dropBatch();
  Twpp::Result callCapHandler(Twpp::Msg msg, Twpp::Capability& cap);
  void initCaps();
  void initCustomCaps();
  void addCap(Twpp::TW_UINT16 id, Twpp::TW_INT32 msgSupport, CapHandler handler);

 public:
  // Read by the capability handlers.
  std::unordered_map<Twpp::TW_UINT16, CapHandler> m_caps;
  std::unordered_map<Twpp::TW_UINT16, Twpp::TW_INT32> m_query;
  ISaneInvoker* m_scanner = nullptr;
  Twpp::TW_SETUPFILEXFER m_fileXfer{};
  Twpp::TW_UINT16 m_xferMech = Twpp::TWSX_NATIVE;
  bool m_feederEnabled = true;
  bool m_autoFeed = true;
  int m_nonColorPixelType = 0;
  bool m_indicators = true;
  int m_jpegQuality = 80;
  Twpp::TW_UINT16 m_compression = Twpp::TWCP_NONE;
  std::unique_ptr<SANE_Parameters> m_flow;
  int m_lastResolution = 200;
  std::atomic<int> m_scanStatus{ScanClosed};
  bool m_logAllTriple = false;
  bool m_uiOnly = false;
  bool m_noBitDepth = false;
  int m_xferCount = -1;
  bool m_closePending = false;
  std::atomic<bool> m_stopRequested{false};  // the application stopped the scan under way
  int m_notifyCloseMode = 0;
  int m_doubleCheckMode = 0;
  std::mutex m_closeMutex;  // m_closePending
  std::mutex m_closeThreadLock;  // m_closeThread, m_closeThreadsEnded; events and the close race for them
  std::unique_ptr<std::thread> m_closeThread;
  bool m_closeThreadsEnded = false;
  // The memory transfer's page and place: a disable or an end of transfers on
  // another of the application's threads waits for a strip being copied.
  std::mutex m_memXferLock;
  IScanImg* m_memXferImage = nullptr;
  Twpp::TW_UINT32 m_memXferOffset = 0;
  bool m_memXferDone = false;  // the memory transfer's page went whole; cleared when it ends
};
