// The emulated Brelo-family scanner: the device side of the family's bulk
// protocol, feeding the sheets of its paper stack. Scenario fields are listed
// in sim/brelo/README.md. Tests look at it with kxsim::with_model and a cast.
#pragma once

#include "kxsim_api.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "brelo_protocol.h"
#include "model.h"
#include "page_image.h"
#include "paper_stack.h"

namespace kxsim::brelo {

struct device_settings {
  std::string firmware = "BR210A01";
  std::string serial = "DS2100000001";
  uint32_t total_count = 1000;
  uint32_t roller_count = 200;
  uint32_t sleep_time = 300;
  uint32_t word1 = 0;
  bool asleep = false;
  int feed_ms = 20;          // time to feed one sheet; 0: at once, inside the command
  size_t buffer_images = 4;  // images the device holds before it waits for the host
  bool level_conditions = false;  // a condition stays as the state instead of being answered once
  bool double_feed_page = true;   // a double feed is followed by the page that was fed
  bool front_only = false;        // records carry front blocks only
  bool interleaved = true;        // front and back blocks alternate
  bool gray_png = false;          // gray pages as PNG instead of JPEG
  int jpeg_quality = 85;
  bool texture = false;           // paper grain on every page (records of megabytes)
  bool echo_command = false;      // answers echo the command instead of a poison value
  int leftovers = 0;              // images of an earlier scan waiting at power-on
  // Conditions by sheet number: the scenario's "paper" "conditions" objects.
  std::map<int, nlohmann::json> conditions;
};

// Parses the scenario entry; false (with *error) when a field is malformed.
KXSIM_API bool parse_settings(const nlohmann::json& entry, device_settings& out, std::string* error);

class KXSIM_API brelo_device final : public model {
 public:
  explicit brelo_device(device_settings s);

  std::vector<interface_spec> interfaces() const override;
  answer on_control(const setup_packet& setup, std::vector<uint8_t>& data) override;
  answer on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) override;
  void on_attach(device_port& port) override;
  void on_detach() override;

  // What tests look at (under the model lock, through kxsim::with_model).
  uint32_t configuration_word() const { return config_word_; }
  params_dsp configuration() const { return params_dsp::decode(config_word_); }
  uint32_t last_scan_count() const { return scan_count_; }
  uint32_t total_count() const { return nv_.total_count; }
  uint32_t roller_count() const { return nv_.roller_count; }
  uint32_t sleep_time() const { return nv_.sleep_time; }
  uint32_t word1() const { return nv_.word1; }
  const std::string& serial() const { return nv_.serial; }
  // The raw bytes of every serial-number write.
  const std::vector<std::vector<uint8_t>>& serial_writes() const { return serial_writes_; }
  // Every image record sent since power-on, in order.
  const std::vector<std::vector<uint8_t>>& records() const { return records_; }
  size_t images_waiting() const;
  bool scanning() const { return scanning_; }
  void set_asleep(bool asleep) { nv_.asleep = asleep; }

 private:
  struct item {
    uint32_t state = 0;          // image_ready for an image
    std::vector<uint8_t> bytes;  // the record, or the text of a message state
    bool unplug_after = false;   // the device leaves once this image is taken
  };

  void handle_block(uint32_t cmd, uint32_t data, uint32_t length);
  void answer_value(uint32_t cmd, uint32_t value);
  void answer_status(uint32_t cmd);
  void send_text(const std::string& text, size_t size);
  void start(uint32_t count);
  void feed();
  void schedule_feed();
  void feed_sheet();
  void halt(uint32_t condition);
  std::vector<uint8_t> capture(const sheet& s);
  void expect(bool ok, const std::string& what);

  device_settings nv_;  // the counters and texts in it last through a power cycle
  device_port* port_ = nullptr;

  uint32_t config_word_ = 0;
  uint32_t scan_count_ = 0;
  uint32_t fed_ = 0;
  bool scanning_ = false;
  bool feed_scheduled_ = false;
  bool expect_serial_ = false;
  uint32_t level_ = state::idle;
  std::deque<item> items_;
  std::vector<std::vector<uint8_t>> serial_writes_;
  std::vector<std::vector<uint8_t>> records_;
};

}  // namespace kxsim::brelo
