// The emulated Fremo-family device: registers, interrupt packets, bulk texts and images, settings.
#include "fremo_model.h"

#include <cstring>

#include "device_files.h"
#include "fremo_protocol.h"

namespace kxsim::fremo {

namespace {

// What the next bulk OUT bytes are.
enum out_kind { out_none, out_serial, out_block, out_path, out_content, out_firmware };

// Values in fields the host must not use.
constexpr uint32_t poison_dropped = 0xDEADBEEF;
// Bit 0 is clear here, so the busy flag can be ORed in: under poison the status register answers
// 0x5A01 while working and 0x5A00 when idle.
constexpr uint32_t poison_status_bits = 0x5A00;
// This value and the two below stand in for a plain 1, so under poison a host that compares with 1
// instead of testing for non-zero gets a different result.
constexpr uint32_t poison_done = 7;
constexpr uint32_t poison_paper = 0x10;
constexpr uint32_t poison_accepted = 0x11;

// The low byte comes first. The caller must have made sure that there are four bytes, as
// on_control() does.
uint32_t le32(const std::vector<uint8_t>& d) {
  return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

}  // namespace

// Registers carry raw 32-bit words, so the four distortion factors are kept as float bit patterns.
// Each starts as 1.0, which is 0x3F800000.
fremo_model::fremo_model(fremo_settings s) : s_(std::move(s)) {
  const float one = 1.0f;
  uint32_t bits;
  std::memcpy(&bits, &one, 4);
  for (uint16_t r : {reg::distortion_write, reg::distortion200_write, reg::distortion300_write,
                     reg::distortion600_write})
    distortion_[r] = bits;
}

std::vector<interface_spec> fremo_model::interfaces() const {
  interface_spec itf;
  // In the USB attributes byte 2 means bulk and 3 interrupt; 512 is the bulk packet size at high
  // speed.
  itf.endpoints = {{bulk_out, 2, 512, 0}, {bulk_in, 2, 512, 0}, {interrupt_in, 3, packet_size, 1}};
  return {itf};
}

// Resets what belongs to one connection and leaves s_, words_, distortion_, the delivered images
// and the test counters as they were. port_ has to be set before the end, where the leftover
// packets go out through it. The raised epoch_ makes tasks scheduled before the replug stale.
void fremo_model::on_attach(device_port& port) {
  port_ = &port;
  ++epoch_;
  config_ = {};
  block_ = {};
  out_kind_ = out_none;
  out_left_ = 0;
  out_bytes_.clear();
  file_path_set_ = false;
  block_this_session_ = false;
  asked_auto_strength_ = asked_strength_value_ = false;
  images_.clear();
  scanning_ = stop_requested_ = ending_ = waiting_paper_ = processing_ = hung_ = feed_held_ = false;
  messages_pending_ = 0;
  busy_until_ = {};
  // What an earlier connection left behind: the host drains it at start.
  for (int i = 0; i < s_.leftover_images; ++i) {
    page_request r;
    r.sheet = 0x7FFF;
    r.width = r.height = 64;
    images_.push_back({0, 0, std::make_shared<const std::vector<uint8_t>>(renderer_.render(r))});
  }
  // Packets and images have separate counts, so a test can leave packets with no image behind
  // them, or images that no packet announces. The index runs from 0.
  for (int i = 0; i < s_.leftover_packets; ++i) send_packet(packet::image_ready, 0, uint32_t(i));
}

// The result is a reference, so before the first delivery it needs an empty vector that outlives
// the call.
const std::vector<uint8_t>& fremo_model::last_delivered_bytes() const {
  static const std::vector<uint8_t> none;
  return last_delivered_ ? *last_delivered_ : none;
}

// wValue names the register and the four data bytes hold its value. A request of any other shape
// is reported and stalled first, which keeps le32() from indexing past the end of a short write.
answer fremo_model::on_control(const setup_packet& s, std::vector<uint8_t>& data) {
  const bool write = s.bmRequestType == write_request_type && s.bRequest == write_request;
  const bool read = s.bmRequestType == read_request_type && s.bRequest == read_request;
  if ((!write && !read) || s.wIndex != 0 || s.wLength != 4 || (write && data.size() != 4)) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "control request not understood: type 0x%02x request %u value %u index %u length %u",
                  s.bmRequestType, s.bRequest, s.wValue, s.wIndex, s.wLength);
    port_->violation(text);
    return answer::stall;
  }
  if (write) return write_register(s.wValue, le32(data));
  uint32_t v = 0;
  answer a = read_register(s.wValue, v);
  // The bytes are filled in even when the register is unknown; v is then still 0 and the stall in
  // the answer tells the two cases apart.
  data = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return a;
}

void fremo_model::send_text(const std::string& text) {
  // A new text request replaces whatever an earlier one left unread.
  port_->clear(bulk_in);
  // The length registers report the size of the string alone. With text_nul or text_trailing set,
  // more bytes arrive than were announced: a serial of 8 characters with a NUL sends 9.
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (s_.text_nul) bytes.push_back(0);
  bytes.insert(bytes.end(), s_.text_trailing.begin(), s_.text_trailing.end());
  port_->send(bulk_in, std::move(bytes));
}

void fremo_model::send_packet(uint32_t type, uint32_t code, uint32_t index) {
  // Three words, low byte first, fill bytes 0 to 11: type, code and index. An index of 258 puts 02
  // 01 00 00 at bytes 8 to 11. The rest is filler, which poison makes non-zero.
  std::vector<uint8_t> p(packet_size, s_.poison ? 0xA5 : 0);
  for (int i = 0; i < 4; ++i) {
    p[size_t(i)] = uint8_t(type >> (8 * i));
    p[size_t(4 + i)] = uint8_t(code >> (8 * i));
    p[size_t(8 + i)] = uint8_t(index >> (8 * i));
  }
  port_->send(interrupt_in, std::move(p));
}

void fremo_model::send_short_packet() {
  // Ten bytes hold the type and the code but cut the index after two of its four bytes.
  std::vector<uint8_t> p(10, 0);
  p[0] = packet::condition;
  p[4] = condition::jam;
  port_->send(interrupt_in, std::move(p));
}

// Arms the next bulk OUT: on_bulk_out() accepts data only after this call and runs out_complete()
// once the announced count is used up. Bytes of an earlier, unfinished announcement are dropped. A
// length of 0 completes right here without waiting for data, so a file write of length 0 stores an
// empty file.
void fremo_model::expect_out(int what, uint32_t length) {
  if (out_kind_ != out_none) port_->violation("a new bulk OUT announced before the last one arrived");
  out_kind_ = what;
  out_left_ = length;
  out_bytes_.clear();
  if (length == 0) out_complete();
}

answer fremo_model::write_register(uint16_t r, uint32_t v) {
  // A wrong value is only reported. The register still acts on the write, so the test sees both
  // the violation and its effect.
  auto must_be = [&](uint32_t expected, const char* what) {
    if (v != expected) port_->violation(std::string(what) + ": unexpected value " + std::to_string(v));
  };
  switch (r) {
    case reg::scan_control:
      if (v == 0) {
        ++starts_;
        start_scan();
      } else if (v == 1) {
        ++stops_;
        // A stop outside a scan is counted and has no other effect. During a scan it is noted in
        // stop_requested_.
        if (scanning_) {
          stop_requested_ = true;
          // No sheet in the feeder: the scan ends at once.
          if (waiting_paper_ || feed_held_) end_scan(epoch_, true);
        }
      } else {
        port_->violation("scan control: unknown command " + std::to_string(v));
      }
      return answer::ok;
    case reg::send_image:
      must_be(1, "send image");
      if (images_.empty()) {
        port_->violation("send image: no image waiting");
        return answer::ok;
      }
      if (images_.front().size_unknown) port_->violation("send image: its size was never given");
      // What a failed read left behind goes; the image is sent again.
      port_->clear(bulk_in);
      // The image stays at the front until pop_image, so the host can ask for it again after a
      // failed transfer. The flag tells pop_image that it was sent at least once.
      images_.front().sent = true;
      port_->send(bulk_in, images_.front().bytes);
      return answer::ok;
    case reg::pop_image:
      must_be(1, "pop image");
      if (images_.empty()) {
        port_->violation("pop image: no image waiting");
        return answer::ok;
      }
      // An image popped without having been sent is discarded and does not count as delivered.
      if (images_.front().sent) {
        image_record& taken = images_.front();
        // The size has to be read before the next line moves the pointer out of the record.
        delivered_.push_back({taken.sheet, taken.side, taken.bytes->size()});
        last_delivered_ = std::move(taken.bytes);
      }
      // Popped before image_taken() runs, so that a feeder held by a full buffer finds the room.
      images_.pop_front();
      image_taken();
      return answer::ok;
    case reg::configuration:
      config_.word = v;
      // The mask leaves bits 14, 18 and 22 to 31. A word of 0x4000 sets bit 14 and is reported,
      // though it is stored all the same.
      if (config_.unknown_bits())
        port_->violation("configuration word sets bits the device does not know");
      return answer::ok;
    case reg::firmware_text:
      must_be(0, "firmware text");
      send_text(s_.firmware);
      return answer::ok;
    case reg::serial_text:
      must_be(0, "serial text");
      send_text(s_.serial);
      return answer::ok;
    case reg::ip_text:
      must_be(0, "ip text");
      send_text(s_.ip);
      return answer::ok;
    case reg::motor_text:
      must_be(0, "motor text");
      send_text(s_.motor_version);
      return answer::ok;
    case reg::serial_set:
      expect_out(out_serial, v);
      return answer::ok;
    case reg::image_settings:
      must_be(image_settings_size, "image settings length");
      expect_out(out_block, v);
      return answer::ok;
    case reg::calibrate:
      ++calibrations_;
      if (scanning_) {
        port_->violation("calibration during a scan");
        return answer::ok;
      }
      {
        // Raising epoch_ makes tasks scheduled under the old number stale, including a calibration
        // still waiting to run. The task gets its own copy of the number, since epoch_ may have
        // moved on by the time it starts.
        const uint64_t e = ++epoch_;
        port_->schedule(std::chrono::milliseconds(s_.timing.calibration_ms),
                        [this, e] { calibrate(0, e); });
      }
      return answer::ok;
    case reg::distortion_write:
    case reg::distortion200_write:
    case reg::distortion300_write:
    case reg::distortion600_write:
      distortion_[r] = v;
      return answer::ok;
    case reg::sleep_set:
      s_.sleep_time = int32_t(v);
      return answer::ok;
    case reg::word2_set:
      words_[2] = v;
      return answer::ok;
    case reg::word3_set:
      words_[3] = v;
      return answer::ok;
    case reg::word1_set:
      words_[1] = v;
      return answer::ok;
    case reg::file_read: {
      if (!file_path_set_) {
        port_->violation("file read: no path named");
        return answer::ok;
      }
      auto it = s_.files.find(file_path_);
      const std::string content = it == s_.files.end() ? std::string() : it->second;
      // A differing size is no violation for a path in reported_sizes, because there register 41
      // itself gave the host a size set by the test.
      if (v != content.size() && !s_.reported_sizes.count(file_path_))
        port_->violation("file read: size differs from register 41");
      if (port_->pending(bulk_in)) port_->violation("file read: bulk IN still holds unread bytes");
      port_->clear(bulk_in);
      // No more is sent than the file holds: a request for 100 bytes of a 40-byte file sends 40. A
      // missing file counts as empty and sends nothing.
      const size_t n = std::min<size_t>(v, content.size());
      if (n) port_->send(bulk_in, std::vector<uint8_t>(content.begin(), content.begin() + long(n)));
      return answer::ok;
    }
    case reg::file_path:
      expect_out(out_path, v);
      return answer::ok;
    case reg::file_write:
      if (!file_path_set_) port_->violation("file write: no path named");
      expect_out(out_content, v);
      return answer::ok;
    case reg::wake:
      must_be(0, "wake");
      ++wakes_;
      s_.sleeping = false;
      return answer::ok;
    case reg::feed_strength_set:
      if (v > 2) port_->violation("feed strength out of 0..2");
      s_.feed_strength = v;
      return answer::ok;
    case reg::auto_strength_set:
      // Only the low byte is kept, so 0x1FF is stored as 0xFF. The flag allows one read of the
      // matching acknowledge register.
      auto_strength_ = v & 0xFF;
      asked_auto_strength_ = true;
      return answer::ok;
    case reg::strength_value_set:
      // The word is the float's bit pattern, not a number to convert: 0x3F800000 sets 1.0.
      std::memcpy(&strength_value_, &v, 4);
      asked_strength_value_ = true;
      return answer::ok;
    case reg::action2:
      must_be(0, "action 2");
      ++actions2_;
      return answer::ok;
    case reg::action1:
      must_be(0, "action 1");
      ++actions1_;
      return answer::ok;
    case reg::firmware_size:
      // Everything known of an earlier update is reset before expect_out(), because a size of 0
      // runs out_complete() inside that call.
      firmware_.clear();
      firmware_expected_ = v;
      firmware_pieces_ = 0;
      firmware_failed_ = false;
      state_reads_ = 0;
      after2_read_ = after3_read_ = false;
      expect_out(out_firmware, v);
      return answer::ok;
    default:
      port_->violation("write of register " + std::to_string(r) + ", which takes no writes");
      return answer::stall;
  }
}

answer fremo_model::read_register(uint16_t r, uint32_t& v) {
  switch (r) {
    case reg::status:
      v = (working() ? 1u : 0u) | poisoned(0, poison_status_bits);
      return answer::ok;
    case reg::scan_mode:
      v = s_.counting_mode ? 1 : 0;
      return answer::ok;
    case reg::image_count:
      v = uint32_t(images_.size());
      return answer::ok;
    case reg::image_size:
      // All bits set reads as -1 in a signed variable. It answers both for an empty queue and for
      // an image whose size is withheld.
      v = images_.empty() || images_.front().size_unknown ? 0xFFFFFFFFu
                                                          : uint32_t(images_.front().bytes->size());
      return answer::ok;
    case reg::distortion_read:
    case reg::distortion200_read:
    case reg::distortion300_read:
    case reg::distortion600_read:
      // distortion_ is keyed by the write register, which is one above its read register.
      v = distortion_[uint16_t(r + 1)];
      return answer::ok;
    case reg::serial_length:
      v = uint32_t(s_.serial.size());
      return answer::ok;
    case reg::sleep_get:
      v = uint32_t(s_.sleep_time);
      return answer::ok;
    case reg::awake:
      v = s_.sleeping ? 0 : 1;
      return answer::ok;
    case reg::processing_done:
      v = processing_ ? 0 : poisoned(1, poison_done);
      return answer::ok;
    case reg::paper_on:
      v = port_->paper().empty() ? 0 : poisoned(1, poison_paper);
      return answer::ok;
    case reg::word2_get:
      v = words_[2];
      return answer::ok;
    case reg::word1_get:
      v = words_[1];
      return answer::ok;
    case reg::file_size: {
      if (!file_path_set_) port_->violation("file size: no path named");
      auto it = s_.files.find(file_path_);
      v = it == s_.files.end() ? 0 : uint32_t(it->second.size());
      auto reported = s_.reported_sizes.find(file_path_);
      // A size in reported_sizes wins over the real one, even for a file that does not exist.
      if (reported != s_.reported_sizes.end()) v = reported->second;
      return answer::ok;
    }
    case reg::feed_strength_get:
      v = s_.feed_strength;
      return answer::ok;
    case reg::auto_strength_ack:
      if (!asked_auto_strength_) port_->violation("register 50 read without a write of 51");
      // Reading uses up the flag, so each read needs a write of its own before it.
      asked_auto_strength_ = false;
      v = poisoned(0, poison_dropped);
      return answer::ok;
    case reg::strength_value_ack:
      if (!asked_strength_value_) port_->violation("register 52 read without a write of 53");
      asked_strength_value_ = false;
      v = poisoned(0, poison_dropped);
      return answer::ok;
    case reg::total_count:
      v = s_.total_count;
      return answer::ok;
    case reg::roller_count:
      v = s_.roller_count;
      return answer::ok;
    case reg::roller_reset:
      s_.roller_count = 0;
      v = poisoned(0, poison_dropped);
      return answer::ok;
    case reg::total_reset:
      s_.total_count = 0;
      v = poisoned(0, poison_dropped);
      return answer::ok;
    case reg::firmware_accepted:
      // firmware_ is filled only by out_complete(), so it is still empty while pieces are coming
      // in. A failed update is exempt, since its remaining bytes are not expected any more.
      if (!firmware_failed_ &&
          (firmware_expected_ == 0 || firmware_.size() < firmware_expected_ || out_kind_ == out_firmware))
        port_->violation("firmware answer asked before the whole file arrived");
      v = (s_.update.refuse || firmware_failed_) ? 0 : poisoned(1, poison_accepted);
      return answer::ok;
    case reg::firmware_state: {
      if (firmware_expected_ == 0) port_->violation("firmware state asked without an update");
      const auto& st = s_.update.states;
      // Each read moves one state on and the last one repeats: states 1, 2, 3 answer 1, 2, 3, 3.
      v = st[std::min(state_reads_++, st.size() - 1)];
      return answer::ok;
    }
    case reg::firmware_after3:
    case reg::firmware_after2: {
      // The reference picks the flag of the register being read, so one body serves both. Writing
      // a new firmware size clears the two flags.
      bool& once = r == reg::firmware_after3 ? after3_read_ : after2_read_;
      if (once) port_->violation("register " + std::to_string(r) + " read twice");
      once = true;
      v = poisoned(0, poison_dropped);
      return answer::ok;
    }
    case reg::motor_length:
      v = uint32_t(s_.motor_version.size());
      return answer::ok;
    default:
      port_->violation("read of register " + std::to_string(r) + ", which gives no value");
      return answer::stall;
  }
}

answer fremo_model::on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) {
  if (endpoint != bulk_out || out_kind_ == out_none) {
    port_->violation("bulk OUT of " + std::to_string(data.size()) + " bytes nobody announced");
    return answer::stall;
  }
  if (out_kind_ == out_firmware) {
    ++firmware_pieces_;
    // The count has already gone up, so pieces are numbered from 1: a refuse_piece of 3 stalls the
    // third, and 0 matches none.
    if (s_.update.refuse_piece == firmware_pieces_) {
      // The device drops the whole update.
      firmware_failed_ = true;
      out_kind_ = out_none;
      out_bytes_.clear();
      return answer::stall;
    }
  }
  // Checked before the subtraction below, as out_left_ is unsigned and would wrap. Nothing of an
  // overlong transfer is kept, and the announcement stays open.
  if (data.size() > out_left_) {
    port_->violation("bulk OUT longer than announced");
    return answer::stall;
  }
  out_bytes_.insert(out_bytes_.end(), data.begin(), data.end());
  out_left_ -= uint32_t(data.size());
  if (out_left_ == 0) out_complete();
  return answer::ok;
}

// Hands the collected bytes to whatever was announced. Clearing out_kind_ closes the announcement,
// so further bulk OUT data is refused until expect_out() is called again.
void fremo_model::out_complete() {
  const int kind = out_kind_;
  out_kind_ = out_none;
  const std::string text(out_bytes_.begin(), out_bytes_.end());
  switch (kind) {
    case out_serial:
      s_.serial = text;
      break;
    case out_block:
      // The flag takes the result of the decoding, so a block that fails also cancels a good one
      // from earlier in the session.
      block_this_session_ = block_.decode(out_bytes_);
      if (!block_this_session_) port_->violation("image settings block of a wrong size");
      break;
    case out_path:
      file_path_ = text;
      file_path_set_ = true;
      break;
    case out_content:
      s_.files[file_path_] = text;
      if (file_path_ == path_scannerinfo) {
        // The device keeps its total count in this file.
        auto doc = nlohmann::json::parse(text, nullptr, false);
        // Parsing without exceptions gives a discarded value for bad text, which is_object() turns
        // away. Broken JSON is thus stored as the file's content but leaves the count alone, as
        // does a negative or fractional number.
        if (doc.is_object() && doc.contains("TotalScanned") && doc["TotalScanned"].is_number_unsigned())
          s_.total_count = doc["TotalScanned"].get<uint32_t>();
      }
      break;
    case out_firmware:
      firmware_ = out_bytes_;
      break;
    default:
      break;
  }
  out_bytes_.clear();
}

void fremo_model::on_in_request(uint8_t endpoint) {
  // Reads on other endpoints pass without a report, such as a host waiting for an interrupt
  // packet.
  if (endpoint == bulk_in) port_->violation("bulk IN read with nothing prepared");
}

uint32_t fremo_model::distortion(uint16_t write_register) const {
  // find() keeps this const and adds no entry; a register that was never stored gives 0.
  auto it = distortion_.find(write_register);
  return it == distortion_.end() ? 0 : it->second;
}

uint64_t fremo_model::firmware_checksum() const {
  uint64_t h = 1469598103934665603ull;
  // Each byte is XORed in before the multiplication, so the order of the bytes matters. Unsigned
  // overflow wraps and is part of the result. With no firmware received, the starting value comes
  // back.
  for (uint8_t b : firmware_) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace kxsim::fremo
