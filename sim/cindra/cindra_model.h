// The emulated Cindra-family device (models "cindra"): the command-block
// protocol on bulk OUT/IN, a feeder that scans the paper stack into
// double-width JPEG images, device conditions, counters, calibration texts
// and the piecewise firmware update. Tests reach it with kxsim::with_model
// and a dynamic_cast to look at what the host sent.
//
// Its members live in files by subject:
//   cindra_model.cpp     command blocks: decoding, field checks, the answers of the queries
//   cindra_feeder.cpp    the feeder: sheets off the stack into waiting images
//   cindra_firmware.cpp  the piecewise firmware update
#pragma once

#include "kxsim_api.h"

#include <deque>
#include <map>
#include <optional>

#include "cindra_protocol.h"
#include "cindra_settings.h"
#include "model.h"
#include "paper_stack.h"
#include "params_3288.h"

namespace kxsim::cindra {

class KXSIM_API cindra_model final : public model {
 public:
  explicit cindra_model(settings s);

  std::vector<interface_spec> interfaces() const override;
  answer on_control(const setup_packet& setup, std::vector<uint8_t>& data) override;
  answer on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) override;
  void on_attach(device_port& port) override;
  void on_detach() override;

  // Test toggles and readings (call under the model lock: with_model).
  void set_asleep(bool on) { asleep_ = on; }
  void set_firmware(const std::string& version) { firmware_ = version; }
  // Every command block the device took, in order.
  const std::vector<block>& commands() const { return commands_; }
  // Configuration words of command 9, in order.
  const std::vector<uint32_t>& config_words() const { return config_words_; }
  // u32_Data of every start command.
  const std::vector<uint32_t>& start_counts() const { return start_counts_; }
  uint32_t scanned() const { return scanned_; }
  uint32_t roller() const { return roller_; }
  const std::string& serial() const { return serial_; }
  const std::string& firmware() const { return firmware_; }
  uint32_t sleep_time() const { return sleep_time_; }
  int images_sent() const { return images_sent_; }
  // The firmware file as received by the last update, the headers of its
  // pieces and the result blocks the host polled with.
  const std::vector<uint8_t>& firmware_file() const { return fw_file_; }
  const std::vector<block>& piece_headers() const { return fw_headers_; }
  const std::vector<block>& result_polls() const { return fw_polls_; }
  bool update_finished() const { return fw_stage_ == fw_stage::done; }

 private:
  enum class inbound { block, serial, piece };
  enum class fw_stage { none, receiving, polling, done, failed };
  struct event {
    uint32_t state = 0;
    uint32_t length = poison;
    std::vector<uint8_t> text;
  };

  void handle(const block& b);
  bool check_fields(const block& b);
  void answer_value(uint32_t value);
  void answer_status();
  void send_text(const std::string& text, size_t size);
  // The length field announced for a calibration text.
  uint32_t text_length(const std::string& text) const;

  // Feeder.
  void start_scan(uint32_t count);
  void stop_scan();
  void schedule_feed();
  void feed_next();
  void finish(uint32_t condition);
  void send_image();
  void image_taken();
  void drop_image();
  // False when the configuration word switched off the check that reports
  // the condition.
  bool checked(uint32_t condition) const;

  // Firmware update.
  void firmware_announce(const block& b);
  void firmware_header(const block& b);
  answer firmware_piece(const std::vector<uint8_t>& data);
  void firmware_sent();
  void firmware_poll(const block& b);
  uint32_t firmware_date() const;

  void violation(const std::string& what);

  const settings settings_;
  device_port* port_ = nullptr;

  // Kept across plugs, as the device's flash keeps them.
  std::string firmware_;
  std::string serial_;
  uint32_t scanned_ = 0;
  uint32_t roller_ = 0;
  uint32_t sleep_time_ = 0;
  uint32_t word1_ = 0, word2_ = 0, word3_ = 0;
  std::map<uint32_t, uint32_t> distortion_;
  bool asleep_ = false;

  // Reset at every attach.
  inbound inbound_ = inbound::block;
  std::optional<params_3288> config_;
  std::deque<event> events_;
  bool scanning_ = false;
  uint32_t to_feed_ = 0;  // sheets left to feed; 65535: until the feeder is empty
  int fed_ = 0;
  uint32_t level_state_ = 0;
  uint64_t feed_generation_ = 0;  // scheduled feeds of an older scan are void
  std::vector<uint8_t> image_;    // the image waiting for command 2 and 3
  int image_sheet_ = 0;
  bool image_read_ = false;
  bool image_rest_due_ = false;    // a stalled image's rest is still to come
  uint64_t image_generation_ = 0;  // a stalled rest of a dropped image is void
  bool unplug_after_ = false;
  int images_sent_ = 0;

  fw_stage fw_stage_ = fw_stage::none;
  uint32_t fw_total_ = 0;
  block fw_expected_{};
  size_t fw_piece_expected_ = 0;
  std::vector<uint8_t> fw_piece_;
  uint32_t fw_piece_index_ = 0;
  std::vector<uint8_t> fw_file_;
  std::vector<block> fw_headers_;
  std::vector<block> fw_polls_;

  std::vector<block> commands_;
  std::vector<uint32_t> config_words_;
  std::vector<uint32_t> start_counts_;
};

}  // namespace kxsim::cindra
