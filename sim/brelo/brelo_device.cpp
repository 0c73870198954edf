// The emulated Brelo-family device: commands, states, sheet conditions and pages on bulk IN.
#include "brelo_device.h"

#include <chrono>
#include <cmath>

#include "model_registry.h"
#include "paper_stack.h"

namespace kxsim::brelo {

namespace {

// Device states of the named sheet conditions that end the feeding.
const std::map<std::string, uint32_t>& stopping_conditions() {
  static const std::map<std::string, uint32_t> table = {
      {"cover_open", state::cover_open},   {"no_paper", state::no_paper},
      {"feed_failure", state::feed_failure}, {"jam", state::paper_jam},
      {"staple", state::staple},           {"skew", state::skew},
      {"count_mode", state::count_mode},   {"not_supported", state::not_supported},
      {"pc_busy", state::pc_busy},         {"size_check", state::size_check}};
  return table;
}

bool known_event(const std::string& e) {
  return e.empty() || stopping_conditions().count(e) || e == "double_feed" || e == "unplug" ||
         e == "message" || e == "calibration_end" || e == "state";
}

// Rounds at 200 pixels per inch, whatever dpi the configuration word holds: 105 mm gives 827
// pixels.
int pixels(double mm) { return int(std::lround(mm / 25.4 * 200.0)); }

}  // namespace

// A field absent from the entry keeps the value s came in with. On false s may be half filled, so
// make_brelo drops it.
bool parse_settings(const nlohmann::json& entry, device_settings& s, std::string* error) {
  try {
    s.firmware = entry.value("firmware", s.firmware);
    s.serial = entry.value("device_serial", entry.value("serial", s.serial));
    s.total_count = entry.value("total_count", s.total_count);
    s.roller_count = entry.value("roller_count", s.roller_count);
    s.sleep_time = uint32_t(entry.value("sleep_time", int64_t(s.sleep_time)));
    s.word1 = entry.value("word1", s.word1);
    s.asleep = entry.value("asleep", s.asleep);
    s.feed_ms = entry.value("feed_ms", s.feed_ms);
    s.buffer_images = entry.value("buffer_images", s.buffer_images);
    const std::string mode = entry.value("conditions", std::string("event"));
    if (mode != "event" && mode != "level") throw std::invalid_argument("conditions: event or level");
    s.level_conditions = mode == "level";
    s.double_feed_page = entry.value("double_feed_page", s.double_feed_page);
    s.front_only = entry.value("front_only", s.front_only);
    s.interleaved = entry.value("interleaved", s.interleaved);
    s.gray_png = entry.value("gray_format", std::string("jpeg")) == "png";
    s.jpeg_quality = entry.value("jpeg_quality", s.jpeg_quality);
    s.texture = entry.value("texture", s.texture);
    s.echo_command = entry.value("answer_command", std::string("poison")) == "echo";
    s.leftovers = entry.value("leftovers", s.leftovers);
    if (s.jpeg_quality < 1 || s.jpeg_quality > 100) throw std::invalid_argument("jpeg_quality: 1 to 100");
    // With no buffer at all feed would never take a sheet. Leftovers are numbered from 4001, and
    // 90 of them end at 4090, within the 4095 that the page marker's 12 bits hold.
    if (s.feed_ms < 0 || s.buffer_images < 1 || s.leftovers < 0 || s.leftovers > 90)
      throw std::invalid_argument("feed_ms, buffer_images or leftovers out of range");
    if (entry.contains("paper") && entry.at("paper").contains("conditions")) {
      for (const auto& c : entry.at("paper").at("conditions")) {
        const std::string e = c.at("event").get<std::string>();
        if (!known_event(e)) throw std::invalid_argument("unknown event " + e);
        // feed_sheet reads this key with at(), which would throw in the middle of feeding, outside
        // this try.
        if (e == "state" && !c.contains("state")) throw std::invalid_argument("event state needs \"state\"");
        // The whole object is kept for feed_sheet to read; a later entry for the same sheet
        // replaces the earlier one.
        s.conditions[c.at("sheet").get<int>()] = c;
      }
    }
  } catch (const std::exception& e) {
    if (error) *error = std::string("brelo: ") + e.what();
    return false;
  }
  return true;
}

brelo_device::brelo_device(device_settings s) : nv_(std::move(s)) {}

std::vector<interface_spec> brelo_device::interfaces() const {
  interface_spec itf;
  itf.endpoints = {{endpoint_out, 2, 512, 0}, {endpoint_in, 2, 512, 0}};
  return {itf};
}

answer brelo_device::on_control(const setup_packet& setup, std::vector<uint8_t>& data) {
  (void)data;
  expect(false, "control request " + std::to_string(setup.bRequest) + ": the family uses bulk only");
  return answer::stall;
}

// Reports a breach and lets the caller go on, so many commands with wrong fields are still carried
// out. Between on_detach and on_attach nothing is reported.
void brelo_device::expect(bool ok, const std::string& what) {
  if (!ok && port_) port_->violation(what);
}

// A transfer is read by position, not content: the one after a write_serial command is text,
// others are command blocks. The text case comes before the size check, since a text of 12 bytes
// would otherwise be run as a command.
answer brelo_device::on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) {
  if (endpoint != endpoint_out) {
    expect(false, "bulk OUT on an unknown endpoint");
    return answer::stall;
  }
  if (expect_serial_) {
    // The text of a serial-number write: the host's bytes, whatever their count.
    expect_serial_ = false;
    serial_writes_.push_back(data);
    expect(!data.empty() && data.size() <= text_serial_write_size,
           "serial number text of " + std::to_string(data.size()) + " bytes");
    std::string text(data.begin(), data.begin() + long(std::min(data.size(), size_t(text_serial_write_size))));
    nv_.serial = text.substr(0, text.find('\0'));
    return answer::ok;
  }
  if (data.size() != block_size) {
    expect(false, "OUT transfer of " + std::to_string(data.size()) + " bytes where a 12-byte block belongs");
    return answer::ok;
  }
  // The bytes 4 0 0 0 5 0 0 0 0 0 0 0 become command 4, data 5, length 0: a start for five sheets.
  auto le = [&](size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
  };
  handle_block(le(0), le(4), le(8));
  return answer::ok;
}

void brelo_device::answer_value(uint32_t cmd, uint32_t value) {
  port_->send(endpoint_in, block(nv_.echo_command ? cmd : poison, value, poison));
}

void brelo_device::send_text(const std::string& text, size_t size) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  port_->send(endpoint_in, std::move(bytes));
}

void brelo_device::handle_block(uint32_t cmd, uint32_t data, uint32_t length) {
  const std::string name = "command " + std::to_string(cmd);
  auto fields = [&](bool data_ok, uint32_t want_length) {
    expect(data_ok, name + " with u32_Data " + std::to_string(data));
    expect(length == want_length, name + " with length " + std::to_string(length));
  };
  switch (cmd) {
    case command::status:
      fields(data == 0, 0);
      answer_status(cmd);
      break;
    // Reading leaves the image at the front until pop_image, so the host can read it again, and
    // records_ then holds it once more. The length must be exactly the one answer_status
    // announced, or no data follows.
    case command::read_image: {
      expect(data == 0, name + " with u32_Data " + std::to_string(data));
      if (items_.empty() || items_.front().state != state::image_ready) {
        expect(false, "image read with no image waiting");
        break;
      }
      const auto& rec = items_.front().bytes;
      if (length != rec.size()) {
        expect(false, "image read of " + std::to_string(length) + " bytes, " + std::to_string(rec.size()) +
                          " waiting");
        break;
      }
      records_.push_back(rec);
      port_->send(endpoint_in, rec);
      break;
    }
    case command::pop_image: {
      fields(data == 0, 0);
      if (items_.empty() || items_.front().state != state::image_ready) {
        expect(false, "image taken with no image waiting");
        break;
      }
      const bool leave = items_.front().unplug_after;
      items_.pop_front();
      // What a failed read left of the image goes with it.
      port_->clear(endpoint_in);
      if (leave) {
        port_->unplug(disconnect::nodev);
        break;
      }
      // Taking an image frees a place in the buffer. feed stops without a timer when the buffer is
      // full, so without this step the scan would stand still.
      if (scanning_) {
        if (nv_.feed_ms == 0) feed();
        else schedule_feed();
      }
      break;
    }
    case command::start:
      fields(data >= 1 && data <= 0xFFFF, 0);
      start(data & 0xFFFF);
      break;
    case command::stop:
      fields(data == 0, 0);
      // The sheet in the feeder is finished; nothing more is fed.
      scanning_ = false;
      // Shown once items_ is empty: images already captured are still handed over first. A timer
      // still pending finds scanning_ false and feeds nothing.
      level_ = state::stopped;
      break;
    case command::firmware_version:
      fields(data == text_firmware_size, 0);
      send_text(nv_.firmware, text_firmware_size);
      break;
    case command::configure:
      fields(true, 0);
      expect(params_dsp::decode(data).reserved == 0, "configuration word with reserved bits set");
      config_word_ = data;
      break;
    case command::scanned_count:
      fields(data == 0, 0);
      answer_value(cmd, nv_.total_count);
      break;
    case command::paper_on: {
      fields(data == 0, 0);
      const bool on = !port_->paper().empty() && port_->paper().top().event != "no_paper";
      answer_value(cmd, on ? 1 : 0);
      break;
    }
    case command::write_serial:
      fields(data == 0, text_serial_write_size);
      expect_serial_ = true;
      break;
    case command::read_serial:
      fields(data == text_serial_read_size, 0);
      send_text(nv_.serial, text_serial_read_size);
      break;
    case command::roller_count:
      fields(data == 0, 0);
      answer_value(cmd, nv_.roller_count);
      break;
    case command::reset_roller:
      // Length 4 is announced, and no count follows.
      fields(data == 0, 4);
      nv_.roller_count = 0;
      break;
    case command::set_sleep_time:
      fields(true, 0);
      nv_.sleep_time = data;
      break;
    case command::get_sleep_time:
      fields(data == 0, 0);
      answer_value(cmd, nv_.sleep_time);
      break;
    case command::set_word1:
      fields(true, 0);
      nv_.word1 = data;
      break;
    case command::get_word1:
      fields(data == 0, 0);
      answer_value(cmd, nv_.word1);
      break;
    case command::sleep_state:
      fields(data == 0, 0);
      answer_value(cmd, nv_.asleep ? asleep : awake);
      break;
    default:
      expect(false, "unknown " + name);
      break;
  }
}

// Answers from the front of items_, and with level_ when the queue is empty. Thus the host meets
// events in the order they were queued, and a condition behind two images shows after both are
// popped.
void brelo_device::answer_status(uint32_t cmd) {
  const uint32_t head = nv_.echo_command ? cmd : poison;
  if (items_.empty()) {
    port_->send(endpoint_in, block(head, level_, poison));
    return;
  }
  item& front = items_.front();
  if (front.state == state::image_ready) {
    // Announced until the host takes it.
    port_->send(endpoint_in, block(head, front.state, uint32_t(front.bytes.size())));
    return;
  }
  // These states are told once and then dropped. A text goes as a second transfer, its size
  // announced in the first.
  if (front.bytes.empty()) {
    port_->send(endpoint_in, block(head, front.state, poison));
  } else {
    port_->send(endpoint_in, block(head, front.state, uint32_t(front.bytes.size())));
    port_->send(endpoint_in, front.bytes);
  }
  items_.pop_front();
}

size_t brelo_device::images_waiting() const {
  size_t n = 0;
  for (const auto& i : items_) n += i.state == state::image_ready;
  return n;
}

// Begins a scan but keeps items_, so images still waiting come out before the new ones. A count of
// 0xFFFF sets no limit.
void brelo_device::start(uint32_t count) {
  scan_count_ = count;
  fed_ = 0;
  level_ = state::idle;
  paper_stack& stack = port_->paper();
  if (stack.empty() || stack.top().event == "no_paper") {
    if (!stack.empty()) stack.take();
    halt(state::no_paper);
    return;
  }
  scanning_ = true;
  if (nv_.feed_ms == 0) feed();
  else schedule_feed();
}

// The flag holds back a second timer: start, feed and pop_image all ask for one, and two side by
// side would feed sheets faster than feed_ms.
void brelo_device::schedule_feed() {
  if (feed_scheduled_ || !port_) return;
  feed_scheduled_ = true;
  port_->schedule(std::chrono::milliseconds(nv_.feed_ms), [this] {
    feed_scheduled_ = false;
    feed();
  });
}

// With feed_ms 0 fills the buffer in one call, otherwise feeds one sheet and sets the timer for
// the next. Ten plain sheets, a buffer of 4 and feed_ms 0: start captures four, and each image
// popped lets in one more.
void brelo_device::feed() {
  while (scanning_ && images_waiting() < nv_.buffer_images) {
    feed_sheet();
    if (nv_.feed_ms > 0) break;
  }
  if (scanning_ && nv_.feed_ms > 0 && images_waiting() < nv_.buffer_images) schedule_feed();
}

// Ends the scan with a condition in one of two ways. With the cover open and nothing else queued,
// level mode answers 1 to each status until a start or stop, while event mode answers 1 once and
// then 70.
void brelo_device::halt(uint32_t condition) {
  scanning_ = false;
  if (nv_.level_conditions) {
    level_ = condition;
    return;
  }
  items_.push_back({condition, {}, false});
  level_ = state::stopped;
}

// Puts both sides of a sheet into one record. With front_only the back stays empty and adds no
// blocks.
std::vector<uint8_t> brelo_device::capture(const sheet& s) {
  page_request r;
  r.sheet = s.number;
  r.width = pixels(s.width_mm);
  r.height = pixels(s.height_mm);
  r.skew_deg = s.skew_deg;
  r.frame = pixels(s.frame_mm);
  r.quality = nv_.jpeg_quality;
  r.texture = nv_.texture;
  r.format = params_dsp::decode(config_word_).color ? image_format::jpeg_color
             : nv_.gray_png                          ? image_format::png_gray
                                                     : image_format::jpeg_gray;
  std::vector<uint8_t> front = render_page(r);
  std::vector<uint8_t> back;
  if (!nv_.front_only) {
    r.side = 1;
    // A one-sided sheet still gives a back page: blank paper without a marker.
    r.blank = !s.duplex;
    back = render_page(r);
  }
  return block_record(front, back, nv_.interleaved);
}

// Takes one sheet and turns its event into queue entries or a new level_. The paths that end the
// scan clear scanning_, which stops the loop in feed.
void brelo_device::feed_sheet() {
  paper_stack& stack = port_->paper();
  const sheet s = stack.take();
  ++fed_;
  const auto cond = nv_.conditions.find(s.number);
  const nlohmann::json c = cond == nv_.conditions.end() ? nlohmann::json::object() : cond->second;
  // The counters go up once per sheet, also when both sides are captured.
  auto image = [&](bool unplug_after) {
    ++nv_.total_count;
    ++nv_.roller_count;
    items_.push_back({state::image_ready, capture(s), unplug_after});
  };
  auto text_item = [&](uint32_t st, const char* fallback) {
    const std::string text = c.value("text", std::string(fallback));
    items_.push_back({st, std::vector<uint8_t>(text.begin(), text.end()), false});
  };
  auto stopping = stopping_conditions().find(s.event);
  if (stopping != stopping_conditions().end()) {
    halt(stopping->second);
    return;
  }
  if (s.event == "double_feed") {
    // In event mode the condition is queued ahead of the page, so status answers 16, then 71 until
    // the page is popped, then 70. In level mode the page comes first, and 16 follows and stays.
    if (nv_.level_conditions) {
      if (nv_.double_feed_page) image(false);
      halt(state::double_feed);
    } else {
      halt(state::double_feed);
      if (nv_.double_feed_page) image(false);
    }
    return;
  }
  if (s.event == "calibration_end") {
    text_item(state::calibration_end, "calibration finished");
    scanning_ = false;
    level_ = state::stopped;
    return;
  }
  if (s.event == "state") {
    // Read as signed, then wrapped to 32 bits: -2 in the scenario becomes 0xFFFFFFFE.
    const uint32_t value = uint32_t(c.at("state").get<int64_t>());
    if (c.value("halt", true)) {
      halt(value);
      return;
    }
    // Without halt the state is told once and the sheet's own page follows it.
    items_.push_back({value, {}, false});
  }
  if (s.event == "message") text_item(state::message, "please wait");
  image(s.event == "unplug");
  if (s.event == "unplug") {
    // Nothing more is fed: the sheets after it stay in the feeder.
    scanning_ = false;
    return;
  }
  // With a count of 2 and five plain sheets, scanning ends after the second and three stay on the
  // stack. The stopped state shows once both images are popped.
  if ((scan_count_ != 0xFFFF && fed_ >= scan_count_) || stack.empty()) {
    scanning_ = false;
    level_ = state::stopped;
  }
}

// Brings back the power-on state; nv_ and serial_writes_ are left alone. config_word_ has to be
// cleared before the leftovers are captured, as capture takes the colour choice from it: they come
// out gray.
void brelo_device::on_attach(device_port& port) {
  port_ = &port;
  config_word_ = 0;
  scan_count_ = 0;
  fed_ = 0;
  scanning_ = false;
  feed_scheduled_ = false;
  expect_serial_ = false;
  level_ = state::idle;
  items_.clear();
  records_.clear();
  for (int i = 1; i <= nv_.leftovers; ++i) {
    sheet leftover;
    leftover.number = 4000 + i;
    leftover.width_mm = 105;
    leftover.height_mm = 148;
    // Queued directly, so the counters do not move, but these images fill the buffer: with four of
    // them and buffer_images 4, start feeds nothing until one is popped.
    items_.push_back({state::image_ready, capture(leftover), false});
  }
}

void brelo_device::on_detach() {
  port_ = nullptr;
  scanning_ = false;
  feed_scheduled_ = false;
}

namespace {

std::unique_ptr<model> make_brelo(const nlohmann::json& entry, std::string* error) {
  device_settings s;
  if (!parse_settings(entry, s, error)) return nullptr;
  return std::make_unique<brelo_device>(std::move(s));
}

model_registration registration("brelo", &make_brelo);

}  // namespace

}  // namespace kxsim::brelo
