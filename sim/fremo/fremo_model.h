// The emulated Fremo-family device: registers with their side effects, the
// 64-byte interrupt packets, texts and images on bulk IN, the settings block,
// device files and the firmware update, feeding the sheets of its paper
// stack on its own thread. Registered as model "fremo".
//
// What survives a replug (the device's storage): counters, serial, files,
// firmware, sleep settings. What a replug clears: queues, images, the scan.
#pragma once

#include "kxsim_api.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device_configuration.h"
#include "fremo_settings.h"
#include "image_settings.h"
#include "model.h"
#include "page_render.h"
#include "paper_stack.h"

namespace kxsim::fremo {

// What a test can see of an image the device delivered or holds.
struct image_record {
  int sheet = 0;
  int side = 0;
  // Shared with the endpoint's queue while it is being sent.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  bool sent = false;  // the host asked for it (register 8)
  bool size_unknown = false;  // register 9 answers -1 for it
};

// An image the host took: which side of which sheet, and its size. The bytes
// stay only for the latest one (a long scan would otherwise keep them all).
struct delivered_image {
  int sheet = 0;
  int side = 0;
  size_t size = 0;
};

class KXSIM_API fremo_model final : public model {
 public:
  explicit fremo_model(fremo_settings s);

  std::vector<interface_spec> interfaces() const override;
  answer on_control(const setup_packet& setup, std::vector<uint8_t>& data) override;
  answer on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) override;
  void on_in_request(uint8_t endpoint) override;
  // The port stays valid while the model lives (the device owns both), so
  // a detach that finishes after a quick replug's attach cannot leave the
  // model without it.
  void on_attach(device_port& port) override;

  // State for tests (call through kxsim::with_model).
  const fremo_settings& settings() const { return s_; }
  const device_configuration& configuration() const { return config_; }
  const image_settings& block() const { return block_; }
  uint32_t total_count() const { return s_.total_count; }
  uint32_t roller_count() const { return s_.roller_count; }
  const std::string& serial() const { return s_.serial; }
  bool sleeping() const { return s_.sleeping; }
  const std::map<std::string, std::string>& files() const { return s_.files; }
  bool scanning() const { return scanning_; }
  size_t images_waiting() const { return images_.size(); }
  size_t bytes_waiting() const;
  // Images taken by the host (register 8), in order, and the bytes of the latest.
  const std::vector<delivered_image>& delivered() const { return delivered_; }
  const std::vector<uint8_t>& last_delivered_bytes() const;
  int starts() const { return starts_; }
  int stops() const { return stops_; }
  int wakes() const { return wakes_; }
  int calibrations() const { return calibrations_; }
  int actions1() const { return actions1_; }
  int actions2() const { return actions2_; }
  uint32_t word(int n) const { return words_[n]; }
  int32_t sleep_time() const { return s_.sleep_time; }
  uint32_t feed_strength() const { return s_.feed_strength; }
  uint32_t auto_strength() const { return auto_strength_; }
  float strength_value() const { return strength_value_; }
  uint32_t distortion(uint16_t write_register) const;
  // Firmware update: bytes received, their FNV-1a checksum, pieces.
  const std::vector<uint8_t>& firmware_received() const { return firmware_; }
  uint64_t firmware_checksum() const;
  int firmware_pieces() const { return firmware_pieces_; }
  // Adds sheets to the feeder; in wait-for-paper mode a waiting scan goes on.
  void load_paper(const std::vector<sheet>& sheets);

 private:
  // Registers.
  answer write_register(uint16_t reg, uint32_t value);
  answer read_register(uint16_t reg, uint32_t& value);
  uint32_t poisoned(uint32_t value, uint32_t poison) const { return s_.poison ? poison : value; }
  void send_text(const std::string& text);
  void send_packet(uint32_t type, uint32_t code, uint32_t index);
  void send_short_packet();
  void expect_out(int what, uint32_t length);
  void out_complete();

  // Scan.
  void start_scan();
  void feed_next(uint64_t epoch);
  // The host took an image: a feeder held by a full buffer goes on.
  void image_taken();
  // The images of a captured sheet are ready: queue them and announce them
  // with a packet of type 4 carrying `code`; then feed on or end.
  void sheet_done(const sheet& s, uint32_t code, bool end_after, uint64_t epoch);
  void condition_end(uint32_t code);
  void end_scan(uint64_t epoch, bool final);
  void maybe_stopscan();
  void send_stopscan(uint64_t epoch);
  void calibrate(size_t step, uint64_t epoch);
  // A text message (type 5) once nothing else waits on the pipes.
  // `length` other than 0 is announced instead of the text's (a bad device).
  void send_message(std::string text, uint64_t epoch, uint32_t length = 0);
  bool working() const;

  fremo_settings s_;
  device_port* port_ = nullptr;
  device_configuration config_;
  image_settings block_;
  page_renderer renderer_;

  // Bulk OUT expected next: what, how many bytes, and what arrived.
  int out_kind_ = 0;
  uint32_t out_left_ = 0;
  std::vector<uint8_t> out_bytes_;
  std::string file_path_;       // the last path named through register 43
  bool file_path_set_ = false;
  bool block_this_session_ = false;
  bool asked_auto_strength_ = false;
  bool asked_strength_value_ = false;

  // Images waiting in the device.
  std::deque<image_record> images_;
  std::vector<delivered_image> delivered_;
  std::shared_ptr<const std::vector<uint8_t>> last_delivered_;
  int next_index_ = 0;

  // Scan state.
  bool scanning_ = false;
  bool stop_requested_ = false;
  bool ending_ = false;         // no more sheets: STOPSCAN when drained
  bool final_ = false;          // that STOPSCAN ends the scan (else: a batch in wait-for-paper mode)
  bool waiting_paper_ = false;  // wait-for-paper mode, between batches
  bool feed_held_ = false;      // the image buffer is full: the next sheet waits for room
  bool processing_ = false;
  bool hung_ = false;
  uint64_t epoch_ = 0;          // scheduled tasks of an earlier scan or attach are dropped
  int images_this_scan_ = 0;
  int sheets_this_scan_ = 0;
  int batch_sheets_ = 0;
  bool stopscan_due_ = false;
  int messages_pending_ = 0;    // texts waiting to go out; STOPSCAN waits for them
  std::chrono::steady_clock::time_point busy_until_{};

  // Counters of host actions.
  int starts_ = 0, stops_ = 0, wakes_ = 0, calibrations_ = 0, actions1_ = 0, actions2_ = 0;
  uint32_t words_[4] = {0, 0, 0, 0};
  uint32_t auto_strength_ = 0;
  float strength_value_ = 0;
  std::map<uint16_t, uint32_t> distortion_;

  // Firmware update.
  std::vector<uint8_t> firmware_;
  uint32_t firmware_expected_ = 0;
  int firmware_pieces_ = 0;
  bool firmware_failed_ = false;
  size_t state_reads_ = 0;
  bool after2_read_ = false, after3_read_ = false;
};

}  // namespace kxsim::fremo
