// The feeder: a start takes sheets off the paper stack one by one; each
// becomes a waiting image (state 71) until the host reads it (2) and takes
// it over (3), or a device condition; the scan ends with state 70.
#include <cmath>

#include "cindra_model.h"
#include "sheet_image.h"

namespace kxsim::cindra {

namespace {
constexpr uint32_t continuous = 65535;
// Used only after a start without a configuration (a violation): A3 colour
// at 200 dpi.
constexpr uint32_t default_word = 0x20460;
}  // namespace

bool cindra_model::checked(uint32_t condition) const {
  // The double-feed and size checks are the host's to switch on; with a
  // check off the sheet goes through as a plain sheet.
  if (condition == state::double_feed) return config_ && config_->double_feed;
  if (condition == state::size_check) return config_ && config_->size_detect;
  return true;
}

void cindra_model::start_scan(uint32_t count) {
  // A lasting condition (level states) ends with a new start as with a stop.
  if (scanning_ && !level_state_) {
    violation("start during a scan");
    return;
  }
  if (!config_) violation("start before a configuration word");
  if (asleep_) {
    violation("start while asleep");
    asleep_ = false;
  }
  if (count == 0) violation("start with 0 sheets");
  start_counts_.push_back(count);
  events_.clear();
  scanning_ = true;
  to_feed_ = count;
  fed_ = 0;
  level_state_ = 0;
  drop_image();
  ++feed_generation_;
  if (settings_.cover_open) {
    finish(state::cover_open);
    return;
  }
  schedule_feed();
}

void cindra_model::stop_scan() {
  if (!scanning_ && image_.empty() && !level_state_) return;
  ++feed_generation_;
  scanning_ = false;
  level_state_ = 0;
  // An image whose transfer broke off is aborted with what is left of it.
  if (image_read_ && (image_rest_due_ || port_->pending(endpoint_in) > 0)) {
    port_->clear(endpoint_in);
    drop_image();
  }
  // An image not announced yet is dropped; one the host has seen stays
  // until it is read and taken over. Conditions queued stay in order.
  std::deque<event> kept;
  bool stopped = false;
  for (event& e : events_) {
    if (e.state == state::image_ready) {
      drop_image();
      continue;
    }
    stopped = stopped || e.state == state::stopped;
    kept.push_back(std::move(e));
  }
  events_ = std::move(kept);
  if (!stopped) events_.push_back({state::stopped, poison, {}});
}

void cindra_model::drop_image() {
  image_.clear();
  image_read_ = false;
  image_rest_due_ = false;
  unplug_after_ = false;
  ++image_generation_;
}

void cindra_model::schedule_feed() {
  if (settings_.feed_ms == 0) {
    feed_next();
    return;
  }
  const uint64_t generation = feed_generation_;
  port_->schedule(std::chrono::milliseconds(settings_.feed_ms), [this, generation] {
    if (generation == feed_generation_ && port_) feed_next();
  });
}

void cindra_model::finish(uint32_t condition) {
  scanning_ = false;
  if (condition && settings_.level_states) {
    // The condition stays until the host stops the device.
    level_state_ = condition;
    scanning_ = true;
    return;
  }
  if (condition) events_.push_back({condition, poison, {}});
  events_.push_back({state::stopped, poison, {}});
}

void cindra_model::feed_next() {
  if (!scanning_) return;
  if (to_feed_ == 0) {
    finish(0);
    return;
  }
  paper_stack& stack = port_->paper();
  if (stack.empty()) {
    finish(fed_ == 0 ? state::no_paper : 0);
    return;
  }
  const sheet s = stack.take();
  if (to_feed_ != continuous) --to_feed_;
  uint32_t condition = 0;
  if (!s.event.empty() && s.event != "unplug" && condition_state(s.event, condition) &&
      checked(condition)) {
    finish(condition);
    return;
  }
  ++fed_;
  ++scanned_;
  ++roller_;
  const params_3288 p = config_ ? *config_ : params_3288::from_word(default_word);
  const int dpi = p.capture_dpi() ? p.capture_dpi() : 200;
  sheet_request r;
  r.sheet = s.number;
  r.side_width = int(std::lround(s.width_mm * dpi / 25.4));
  r.height = int(std::lround(s.height_mm * dpi / 25.4));
  r.color = p.is_color;
  r.back_printed = s.duplex;
  r.odd_width = settings_.odd_width;
  r.skew_deg = s.skew_deg;
  r.frame = int(std::lround(s.frame_mm * dpi / 25.4));
  image_ = render_sheet(r);
  image_sheet_ = s.number;
  image_read_ = false;
  unplug_after_ = s.event == "unplug";
  events_.push_back({state::image_ready, uint32_t(image_.size()) | settings_.length_flags, {}});
}

void cindra_model::send_image() {
  image_read_ = true;
  ++images_sent_;
  const stall_setting& st = settings_.stall;
  if (st.sheet == image_sheet_ && st.after < image_.size()) {
    // The device pauses mid-image: the host's reads wait or time out.
    port_->send(endpoint_in, {image_.begin(), image_.begin() + long(st.after)});
    std::vector<uint8_t> rest(image_.begin() + long(st.after), image_.end());
    const uint64_t generation = image_generation_;
    image_rest_due_ = true;
    port_->schedule(std::chrono::milliseconds(st.pause_ms),
                    [this, generation, rest = std::move(rest)]() mutable {
                      if (generation != image_generation_ || !port_) return;
                      image_rest_due_ = false;
                      port_->send(endpoint_in, std::move(rest));
                    });
    return;
  }
  port_->send(endpoint_in, image_);
}

void cindra_model::image_taken() {
  if (image_.empty() || !image_read_) {
    violation("image taken over without an image read");
    return;
  }
  const bool leave = unplug_after_;
  drop_image();
  if (leave) {
    scanning_ = false;
    port_->unplug(disconnect::nodev);
    return;
  }
  if (!scanning_) return;
  // With nothing left to feed the device reports the end at once.
  if (to_feed_ == 0 || port_->paper().empty())
    feed_next();
  else
    schedule_feed();
}

}  // namespace kxsim::cindra
