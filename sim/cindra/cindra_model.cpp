// Command blocks: decoding, field checks and the answers of the queries.
#include "cindra_model.h"

#include <cstring>

namespace kxsim::cindra {

namespace {

// Fixed fields of each command as the host fills them: -1 any value.
struct field_rule {
  // Both fields are 64 bits wide so that -1 stays distinct from any 32-bit word a block can carry.
  int64_t data;
  int64_t length;
};
const std::map<uint32_t, field_rule>& field_rules() {
  // A new command needs an entry here as well as a case in handle, because check_fields turns away
  // a word that the table lacks.
  static const std::map<uint32_t, field_rule> rules = {
      {command::status, {0, 0}},          {command::read_image, {0, -1}},
      {command::image_taken, {0, 0}},     {command::start, {-1, 0}},
      {command::stop, {0, 0}},            {command::firmware_version, {firmware_text_size, 0}},
      {command::configure, {-1, 0}},      {command::scanned_count, {0, 0}},
      {command::paper_on, {0, 0}},        {command::calibrate, {-1, 0}},
      {command::write_serial, {0, serial_text_size}},
      {command::read_serial, {serial_text_size, 0}},
      {command::roller_count, {0, 0}},    {command::reset_roller, {0, 4}},
      {command::reset_history, {0, 4}},   {command::firmware_announce, {0, -1}},
      {command::firmware_piece, {-1, -1}}, {command::set_sleep_time, {-1, 0}},
      {command::get_sleep_time, {0, 0}},  {command::set_word2, {-1, 0}},
      {command::get_word2, {0, 0}},       {command::set_word1, {-1, 0}},
      {command::get_word1, {0, 0}},       {command::set_distortion, {-1, -1}},
      {command::get_distortion, {0, -1}}, {command::firmware_sent, {0, 0}},
      {command::set_word3, {-1, 0}},      {command::firmware_result, {-1, -1}},
      {command::sleep_state, {0, 0}},
  };
  return rules;
}

std::string describe(const block& b) {
  return "{" + std::to_string(b[0]) + ", " + std::to_string(b[1]) + ", " + std::to_string(b[2]) + "}";
}

}  // namespace

// The members that commands or test toggles change start as copies of the settings. They read
// settings_ and not s, which has been moved from by then; this relies on settings_ being declared
// first in the class.
cindra_model::cindra_model(settings s)
    : settings_(std::move(s)),
      firmware_(settings_.firmware),
      serial_(settings_.serial),
      scanned_(settings_.scanned),
      roller_(settings_.roller),
      sleep_time_(settings_.sleep_time),
      asleep_(settings_.asleep) {}

std::vector<interface_spec> cindra_model::interfaces() const {
  interface_spec itf;
  itf.endpoints = {{endpoint_out, 2, 512, 0}, {endpoint_in, 2, 512, 0}};
  return {itf};
}

answer cindra_model::on_control(const setup_packet& setup, std::vector<uint8_t>& data) {
  (void)data;
  // The family talks over the bulk endpoints only.
  violation("control request " + std::to_string(setup.bRequest) + " on a bulk-only device");
  return answer::stall;
}

void cindra_model::on_attach(device_port& port) {
  port_ = &port;
  inbound_ = inbound::block;
  config_.reset();
  events_.clear();
  scanning_ = false;
  to_feed_ = 0;
  fed_ = 0;
  level_state_ = 0;
  // Moving to a new generation voids feeds that were scheduled before this attach.
  ++feed_generation_;
  drop_image();
  fw_stage_ = fw_stage::none;
  // The leftover bytes are queued here, before a command can be answered, so the host's first read
  // meets them ahead of real answers.
  if (settings_.stale_in > 0)
    port.send(endpoint_in, std::vector<uint8_t>(settings_.stale_in, 0x5A));
  // A delay of 0 still goes through the scheduler. With a negative value asleep_ keeps what the
  // settings, set_asleep or an earlier plug left in it.
  if (settings_.wake_after_ms >= 0) {
    asleep_ = true;
    port.schedule(std::chrono::milliseconds(settings_.wake_after_ms), [this] { asleep_ = false; });
  }
}

void cindra_model::on_detach() {
  // From here violation drops its messages. The answering methods use port_ without a check, so
  // commands must arrive between attach and detach.
  port_ = nullptr;
  scanning_ = false;
}

void cindra_model::violation(const std::string& what) {
  if (port_) port_->violation(what);
}

answer cindra_model::on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) {
  if (endpoint != endpoint_out) {
    violation("bulk OUT on endpoint " + std::to_string(endpoint));
    return answer::stall;
  }
  // Transfers carry no type of their own: inbound_, left by the preceding command, tells whether
  // these bytes are a serial number, a firmware piece or a command block.
  switch (inbound_) {
    case inbound::serial:
      // Going back to blocks before the size check keeps a bad serial number from swallowing the
      // next command too.
      inbound_ = inbound::block;
      if (data.empty() || data.size() > serial_text_size) {
        violation("serial number of " + std::to_string(data.size()) + " bytes");
        return answer::ok;
      }
      serial_.assign(data.begin(), data.end());
      // Cuts the zero padding: 14 bytes holding 12 characters and two zeros become a 12-character
      // serial. Text that fills all 14 bytes stays whole, since c_str supplies the terminator.
      serial_ = serial_.substr(0, std::strlen(serial_.c_str()));
      return answer::ok;
    case inbound::piece:
      return firmware_piece(data);
    case inbound::block:
      break;
  }
  // decode reads 12 bytes without a bounds check, so other sizes must stop here. They are reported
  // and dropped, but the transfer itself is still acknowledged.
  if (data.size() != block_size) {
    violation("a transfer of " + std::to_string(data.size()) + " bytes where a command block belongs");
    return answer::ok;
  }
  handle(decode(data));
  return answer::ok;
}

bool cindra_model::check_fields(const block& b) {
  auto it = field_rules().find(b[0]);
  if (it == field_rules().end()) {
    violation("unknown command " + describe(b));
    return false;
  }
  const field_rule& r = it->second;
  // Negative rule fields are skipped. For example, reset_roller must arrive as {31, 0, 4}; {31, 0,
  // 0} is reported and the roller count stays as it was.
  if ((r.data >= 0 && b[1] != uint32_t(r.data)) || (r.length >= 0 && b[2] != uint32_t(r.length))) {
    violation("command fields " + describe(b));
    return false;
  }
  return true;
}

void cindra_model::answer_value(uint32_t value) {
  // Only the middle word carries the value. A count of 7 travels as A5 A5 A5 A5, 07 00 00 00, A5
  // A5 A5 A5, so a host that reads the wrong field gets a conspicuous number.
  port_->send(endpoint_in, encode({poison, value, poison}));
}

uint32_t cindra_model::text_length(const std::string& text) const {
  // A fixed length changes only the announcement; the text is still sent at its real size, so the
  // two can differ. settings::load has already refused values above 32 bits.
  return settings_.calibration_length < 0 ? uint32_t(text.size())
                                          : uint32_t(settings_.calibration_length);
}

void cindra_model::send_text(const std::string& text, size_t size) {
  // The answer has exactly size bytes, zero-padded or cut. A 12-character serial gets two zeros in
  // its 14 bytes, while a 10-character firmware version fills its field and has no terminator.
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), text.data(), std::min(size, text.size()));
  port_->send(endpoint_in, std::move(bytes));
}

void cindra_model::handle(const block& b) {
  // Recorded before the checks, so commands() also lists the blocks that are refused below.
  commands_.push_back(b);
  if (!check_fields(b)) return;
  // This only reports; the command is still carried out.
  if (fw_stage_ == fw_stage::receiving && b[0] != command::firmware_piece &&
      b[0] != command::firmware_sent)
    violation("command " + describe(b) + " during a firmware transfer");
  switch (b[0]) {
    case command::status:
      answer_status();
      break;
    case command::read_image:
      if (image_.empty()) {
        violation("image read without an image waiting");
        break;
      }
      // A wrong length is reported, but the waiting image is sent all the same.
      if (b[2] != image_.size()) violation("image read of " + std::to_string(b[2]) + " bytes, " +
                                           std::to_string(image_.size()) + " waiting");
      send_image();
      break;
    case command::image_taken:
      image_taken();
      break;
    case command::start:
      start_scan(b[1]);
      break;
    case command::stop:
      stop_scan();
      break;
    case command::firmware_version:
      send_text(firmware_, firmware_text_size);
      break;
    case command::configure: {
      params_3288 p = params_3288::from_word(b[1]);
      const std::string why = p.fault();
      // A faulty word is reported and still becomes the current configuration, so later scans work
      // from what the host sent.
      if (!why.empty()) violation("configuration word " + std::to_string(b[1]) + ": " + why);
      config_words_.push_back(b[1]);
      config_ = p;
      break;
    }
    case command::scanned_count:
      answer_value(scanned_);
      break;
    case command::paper_on:
      answer_value(port_->paper().empty() ? 0 : 1);
      break;
    case command::calibrate:
      if (scanning_) violation("calibration during a scan");
      // Nothing is sent now. The texts join the event queue and leave one per status command, the
      // end state last: with the default settings and no other state pending, three polls answer
      // 198, 198 and 202.
      for (const std::string& m : settings_.calibration_messages)
        events_.push_back({state::calibration_message, text_length(m), {m.begin(), m.end()}});
      events_.push_back({state::calibration_end,
                         text_length(settings_.calibration_final),
                         {settings_.calibration_final.begin(), settings_.calibration_final.end()}});
      break;
    case command::write_serial:
      // The text comes as the next bulk OUT transfer, which on_bulk_out then takes as the serial
      // number instead of a block.
      inbound_ = inbound::serial;
      break;
    case command::read_serial:
      send_text(serial_, serial_text_size);
      break;
    case command::roller_count:
      answer_value(roller_);
      break;
    case command::reset_roller:
      roller_ = 0;
      break;
    case command::reset_history:
      // Firmware before 220303 has no history reset.
      if (firmware_date() < 220303) violation("history reset on firmware " + firmware_);
      else scanned_ = 0;
      break;
    case command::firmware_announce:
      firmware_announce(b);
      break;
    case command::firmware_piece:
      // Only the block that describes a piece is handled here; the bytes of the piece reach
      // firmware_piece through on_bulk_out.
      firmware_header(b);
      break;
    case command::set_sleep_time:
      sleep_time_ = b[1];
      break;
    case command::get_sleep_time:
      answer_value(sleep_time_);
      break;
    case command::set_word2:
      word2_ = b[1];
      break;
    case command::get_word2:
      answer_value(word2_);
      break;
    case command::set_word1:
      word1_ = b[1];
      break;
    case command::get_word1:
      answer_value(word1_);
      break;
    case command::set_distortion:
    case command::get_distortion:
      // For these two commands the length field selects the resolution class instead of counting
      // bytes.
      if (b[2] < 1 || b[2] > 3) {
        violation("resolution class " + std::to_string(b[2]));
        break;
      }
      // A class that was never set answers 0, because the map creates a zero entry on first
      // access.
      if (b[0] == command::set_distortion) distortion_[b[2]] = b[1];
      else answer_value(distortion_[b[2]]);
      break;
    case command::firmware_sent:
      firmware_sent();
      break;
    case command::set_word3:
      word3_ = b[1];
      break;
    case command::firmware_result:
      firmware_poll(b);
      break;
    case command::sleep_state:
      answer_value(settings_.sleep_answer >= 0 ? uint32_t(settings_.sleep_answer)
                                               : asleep_ ? asleep : awake);
      break;
    default:
      break;
  }
}

void cindra_model::answer_status() {
  // A level state outranks the queue and is not used up: each poll repeats it while queued events
  // wait.
  if (level_state_) {
    port_->send(endpoint_in, encode({poison, level_state_, poison}));
    return;
  }
  if (events_.empty()) {
    port_->send(endpoint_in, encode({poison, state::idle, poison}));
    return;
  }
  // The event is moved out before pop_front destroys its slot, since its text is still needed
  // below.
  event e = std::move(events_.front());
  events_.pop_front();
  // The block goes first because it announces the length of the text that follows as a separate
  // send. Events without a length of their own carry poison there.
  port_->send(endpoint_in, encode({poison, e.state, e.length}));
  if (!e.text.empty()) port_->send(endpoint_in, std::move(e.text));
}

uint32_t cindra_model::firmware_date() const {
  // The date is read from characters 4 to 9: "CDRA230801" gives 230801. A short version or a
  // non-digit gives 0, which compares as older than any date, so a history reset is then refused.
  if (firmware_.size() < 10) return 0;
  uint32_t d = 0;
  for (size_t i = 4; i < 10; ++i) {
    if (firmware_[i] < '0' || firmware_[i] > '9') return 0;
    d = d * 10 + uint32_t(firmware_[i] - '0');
  }
  return d;
}

}  // namespace kxsim::cindra
