// The scan: sheets fed from the paper stack one after the other, each
// captured, processed and announced by an interrupt packet; conditions end
// the scan; STOPSCAN follows once the host took the images.
#include <cmath>

#include "fremo_model.h"
#include "fremo_protocol.h"
#include "platform/clock.h"

namespace kxsim::fremo {

namespace {

// Runs a scan as a chain of timed callbacks on the port: feed_next takes a sheet, sheet_done
// renders and announces its images and schedules feed_next again, until end_scan and send_stopscan
// close the batch or the scan. Callbacks carry the epoch they were scheduled in and do nothing
// once epoch_ has moved on. The images in images_ steer the chain too: too many bytes hold the
// feeder, and an emptied list normally releases STOPSCAN through image_taken.
std::chrono::milliseconds ms(int v) { return std::chrono::milliseconds(v); }

}  // namespace

// A scan that waits for paper is not busy although scanning_ stays true; busy_until_ stretches the
// busy time past the final STOPSCAN.
bool fremo_model::working() const {
  return (scanning_ && !waiting_paper_) || processing_ || kx::clock::now() < busy_until_;
}

void fremo_model::start_scan() {
  if (s_.sleeping) {
    port_->violation("start command while asleep");
    return;
  }
  if (s_.counting_mode) {
    port_->violation("start command in counting mode");
    return;
  }
  if (scanning_) {
    port_->violation("start command during a scan");
    return;
  }
  // Unlike the three refusals above, this one is only reported: the scan goes on, and sheet_done
  // falls back to the sheet's own dpi, colour and duplex.
  if (!block_this_session_) port_->violation("start command without image settings");
  if (port_->pending(bulk_in)) {
    port_->violation("bulk IN holds unread bytes at the start of a scan");
    port_->clear(bulk_in);
  }
  scanning_ = true;
  stop_requested_ = ending_ = final_ = waiting_paper_ = hung_ = stopscan_due_ = feed_held_ = false;
  images_this_scan_ = sheets_this_scan_ = batch_sheets_ = messages_pending_ = 0;
  // A new epoch makes callbacks left from earlier work, such as a calibration text, drop out.
  const uint64_t e = ++epoch_;
  port_->schedule(ms(s_.timing.feed_ms), [this, e] { feed_next(e); });
}

void fremo_model::load_paper(const std::vector<sheet>& sheets) {
  for (const auto& s : sheets) port_->paper().add(s);
  // While ending_ is set the new sheets just stay on the stack; send_stopscan restarts the feeder
  // for them.
  if (scanning_ && waiting_paper_ && !ending_) {
    waiting_paper_ = false;
    const uint64_t e = epoch_;
    port_->schedule(ms(s_.timing.feed_ms), [this, e] { feed_next(e); });
  }
}

void fremo_model::feed_next(uint64_t e) {
  if (e != epoch_ || !scanning_ || ending_ || hung_) return;
  if (stop_requested_) return end_scan(e, true);
  const int limit = block_.present() ? block_.scannum() : 0xFFFF;
  // The limit counts images but is tested once per sheet, so a duplex scan with limit 3 feeds at 0
  // and at 2 images and ends with 4. 0xFFFF means no limit.
  if (limit != 0xFFFF && images_this_scan_ >= limit) return end_scan(e, true);
  paper_stack& paper = port_->paper();
  if (paper.empty()) {
    if (config_.wait_for_paper()) {
      // With wait-for-paper an empty stack closes a batch that had sheets with a STOPSCAN that is
      // not final. If nothing was fed since, the device just waits, with no packet.
      if (batch_sheets_ > 0) {
        batch_sheets_ = 0;
        end_scan(e, false);
      } else {
        waiting_paper_ = true;
      }
      return;
    }
    if (sheets_this_scan_ == 0) send_packet(packet::condition, condition::no_paper, 0);
    return end_scan(e, true);
  }
  // A device whose image buffer is full stops feeding until the host makes
  // room (image_taken), so its memory stays a few pages whatever the batch.
  if (bytes_waiting() >= s_.buffer_bytes) {
    // Nothing is scheduled here, so only image_taken, seeing this flag, restarts the feeder. The
    // test precedes the take, so the last sheet's images may carry the total past buffer_bytes.
    feed_held_ = true;
    return;
  }
  const sheet s = paper.take();
  ++sheets_this_scan_;
  ++batch_sheets_;
  const std::string& ev = s.event;
  // The index that this sheet's first image will get; sheet_done advances next_index_ only after
  // announcing.
  const uint32_t index = uint32_t(next_index_);
  auto stop_with = [&](uint32_t code) {
    send_packet(packet::condition, code, index);
    end_scan(e, true);
  };
  // Conditions that stop the feeder at this sheet; staple and skew only
  // when their check is on.
  struct stopping {
    const char* event;
    uint32_t code;
    bool on;
  };
  const stopping conditions[] = {
      {"jam", condition::jam, true},
      {"no_paper", condition::no_paper, true},
      {"cover_open", condition::cover_open, true},
      {"feeding", condition::feeding, true},
      {"staple", condition::staple, config_.staple_check()},
      {"skew", condition::skew, config_.skew_check()},
      {"device_timeout", condition::timeout, true},
      {"device_timeout2", condition::timeout2, true},
      {"size", condition::size, true},
  };
  // The sheet has left the stack by now but is not yet in the total and roller counts. With its
  // check off, a staple or skew sheet falls through and is scanned normally.
  for (const auto& c : conditions)
    if (ev == c.event && c.on) return stop_with(c.code);
  if (ev == "capture_failure" || ev == "no_image") {
    send_packet(packet::capture_failure, ev == "no_image" ? 1 : 0, index);
    return end_scan(e, true);
  }
  if (ev == "hang") {
    // No further callback is scheduled and scanning_ stays set, so working() keeps reporting busy
    // and no STOPSCAN comes.
    hung_ = true;
    return;
  }
  if (ev == "short_packet") send_short_packet();
  if (ev == "code6") send_packet(packet::condition, condition::no_paper | condition::cover_open, index);
  if (ev == "nothing") send_packet(packet::nothing, 0, index);
  if (ev == "message" || ev == "long_message") {
    // Counted before the text goes out, because send_message may have to wait and maybe_stopscan
    // must hold STOPSCAN back until then.
    ++messages_pending_;
    if (ev == "message")
      send_message("message at sheet " + std::to_string(s.number), e);
    else
      send_message(std::string(), e, 0x7FFFFFFF);
  }

  ++s_.total_count;
  ++s_.roller_count;
  processing_ = true;
  if (ev == "double_feed" && config_.ultrasonic_check()) {
    send_packet(packet::condition, condition::double_feed, index);
    // The condition packet goes out at once in both cases. A kept image follows after its own
    // delay and then ends the scan; otherwise the scan ends without an image.
    if (block_.keep_double_fed_image()) {
      port_->schedule(ms(s_.timing.double_feed_image_ms), [this, s, e] { sheet_done(s, 0, true, e); });
    } else {
      processing_ = false;
      end_scan(e, true);
    }
    return;
  }
  uint32_t code = 0;
  bool end_after = false;
  // These codes travel in the image_ready packet, so the sheet's images are still delivered before
  // the scan ends.
  if (ev == "dog_ear" && block_.value("is_dogeardetection") != 0) code = 1, end_after = true;
  if (ev == "size_check" && config_.size_check()) code = 2, end_after = true;
  port_->schedule(ms(s_.timing.process_ms),
                  [this, s, code, end_after, e] { sheet_done(s, code, end_after, e); });
}

size_t fremo_model::bytes_waiting() const {
  size_t bytes = 0;
  for (const image_record& i : images_) bytes += i.bytes->size();
  return bytes;
}

void fremo_model::image_taken() {
  if (images_.empty() && ending_) maybe_stopscan();
  // Feeding resumes only once the waiting bytes are below the limit again, which may take several
  // images.
  if (!feed_held_ || bytes_waiting() >= s_.buffer_bytes) return;
  feed_held_ = false;
  const uint64_t e = epoch_;
  port_->schedule(ms(s_.timing.feed_ms), [this, e] { feed_next(e); });
}

void fremo_model::sheet_done(const sheet& s, uint32_t code, bool end_after, uint64_t e) {
  if (e != epoch_) return;
  processing_ = false;
  const double dpi = block_.present() && block_.resolution() > 0 ? block_.resolution() : s.dpi;
  page_request r;
  r.sheet = s.number;
  // Millimetres to pixels: 210 mm at 300 dpi is 210 * 300 / 25.4 = 2480.3, so 2480. The floor of
  // 16 keeps tiny sheets renderable.
  r.width = std::max(16, int(std::lround(s.width_mm * dpi / 25.4)));
  r.height = std::max(16, int(std::lround(s.height_mm * dpi / 25.4)));
  r.quality = s_.jpeg_quality;
  const int pixtype = block_.present() ? block_.pixtype() : (s.color ? 2 : 1);
  // Black-and-white pages travel as 1-bit PNG: an assumption about this
  // device, which the host's decoder accepts as well as JPEG.
  r.format = pixtype == 0 ? image_format::png_bilevel
             : pixtype == 1 ? image_format::jpeg_gray
                            : image_format::jpeg_color;
  // The device cuts every side to the custom area itself.
  if (block_.present() && block_.custom_area())
    for (int i = 0; i < 4; ++i) r.area[i] = block_.area(i);
  const bool duplex = block_.present() ? block_.duplex() : s.duplex;
  std::vector<image_record> made;
  for (int side = 0; side < (duplex ? 2 : 1); ++side) {
    r.side = side;
    r.blank = side == 1 && s.event == "blank_back";
    r.picture = s.picture;
    // A picture stored at 150 dpi and scanned at 300 is drawn at scale 2.
    r.picture_scale = dpi / s.picture_dpi;
    if (r.blank && block_.discard_blank()) continue;
    std::vector<uint8_t> bytes = renderer_.render(r);
    if (bytes.empty()) continue;  // an area outside the page leaves nothing of this side
    made.push_back(
        {s.number, side, std::make_shared<const std::vector<uint8_t>>(std::move(bytes))});
    made.back().size_unknown = s.event == "size_unknown";
  }
  // Swaps the order of delivery only; each record keeps its side number. A sheet with one side
  // dropped has nothing to swap.
  if (block_.switch_front_back() && made.size() == 2) std::swap(made[0], made[1]);
  for (auto& m : made) images_.push_back(std::move(m));
  images_this_scan_ += int(made.size());
  // Sent after the images are queued, so a host that reacts at once finds them. One packet covers
  // the sheet and names its first image: two images at index 5 give a packet with 5, and the next
  // sheet starts at 7. A sheet with no image and code 0 is passed over silently.
  if (!made.empty() || code != 0) send_packet(packet::image_ready, code, uint32_t(next_index_));
  next_index_ += int(made.size());
  if (s.event == "unplug") {
    port_->unplug(disconnect::nodev);
    return;
  }
  if (end_after) return end_scan(e, true);
  port_->schedule(ms(s_.timing.feed_ms), [this, e] { feed_next(e); });
}

void fremo_model::end_scan(uint64_t e, bool final) {
  // The first end wins: a later call in the same epoch must not change final_ or start a second
  // timer.
  if (e != epoch_ || ending_) return;
  ending_ = true;
  feed_held_ = false;
  final_ = final;
  waiting_paper_ = false;
  stopscan_due_ = false;
  // The fallback for a host that never takes its images. Whichever send_stopscan runs first raises
  // the epoch, which cancels the other.
  port_->schedule(ms(s_.timing.stop_wait_ms), [this, e] { send_stopscan(e); });
  maybe_stopscan();
}

void fremo_model::maybe_stopscan() {
  if (!ending_ || stopscan_due_ || messages_pending_ > 0) return;
  // With images still queued this returns, and image_taken calls again when the last is gone.
  if (!images_.empty() && !s_.stop_before_drain) return;
  stopscan_due_ = true;
  const uint64_t e = epoch_;
  port_->schedule(ms(s_.timing.stopscan_ms), [this, e] { send_stopscan(e); });
}

void fremo_model::send_stopscan(uint64_t e) {
  if (e != epoch_ || !ending_) return;
  ending_ = stopscan_due_ = false;
  ++epoch_;
  send_packet(packet::stopscan, 0, uint32_t(images_this_scan_));
  if (final_) {
    scanning_ = false;
    busy_until_ = kx::clock::deadline_after(ms(s_.timing.busy_after_stop_ms));
  } else {
    waiting_paper_ = true;
    // Paper added while the batch was ending started nothing, so an empty load restarts the
    // feeder, under the new epoch.
    if (!port_->paper().empty()) load_paper({});
  }
}

void fremo_model::send_message(std::string text, uint64_t e, uint32_t length) {
  if (e != epoch_) return;
  // Tries again every 5 ms until the images are taken and both pipes are empty, so that the text
  // does not mix with image bytes on bulk IN.
  if (!images_.empty() || port_->pending(interrupt_in) || port_->pending(bulk_in)) {
    port_->schedule(ms(5), [this, text, e, length] { send_message(text, e, length); });
    return;
  }
  // The text first: the host reads it as soon as it sees the packet.
  port_->send(bulk_in, std::vector<uint8_t>(text.begin(), text.end()));
  // A nonzero length replaces the true one: "long_message" announces 0x7FFFFFFF bytes while
  // sending none.
  send_packet(packet::text, 0, length ? length : uint32_t(text.size()));
  --messages_pending_;
  maybe_stopscan();
}

// Sends one text per step and schedules the next; the last carries code 4, the others 0. With two
// texts that gives 0, then 4; an empty list still sends one empty text with code 4.
void fremo_model::calibrate(size_t step, uint64_t e) {
  if (e != epoch_) return;
  const auto& texts = s_.calibration;
  const bool last = step + 1 >= texts.size();
  const std::string text = texts.empty() ? std::string() : texts[step];
  port_->send(bulk_in, std::vector<uint8_t>(text.begin(), text.end()));
  send_packet(packet::text, last ? 4 : 0, uint32_t(text.size()));
  if (!last)
    port_->schedule(ms(s_.timing.calibration_ms), [this, step, e] { calibrate(step + 1, e); });
}

}  // namespace kxsim::fremo
