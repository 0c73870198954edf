// The firmware update: 33 announces the file size; each piece comes after a
// header block, and the device answers every piece with a block of its own
// ({34, pieces taken, bytes left}) that the host must send back as the next
// header; 72 ends the transfer; 81 polls the result, each poll being the
// device's previous answer ({81, state, poll number}).
#include "cindra_model.h"

namespace kxsim::cindra {

// Starts an update from any stage and drops what an earlier one left. The first header the host
// must send is {34, 0, file size}, which it builds itself, as no answer goes out here.
void cindra_model::firmware_announce(const block& b) {
  if (b[2] == 0) violation("firmware update of 0 bytes");
  fw_stage_ = fw_stage::receiving;
  fw_total_ = b[2];
  fw_expected_ = {command::firmware_piece, 0, b[2]};
  fw_piece_index_ = 0;
  fw_file_.clear();
  fw_headers_.clear();
  fw_polls_.clear();
}

void cindra_model::firmware_header(const block& b) {
  fw_headers_.push_back(b);
  if (fw_stage_ != fw_stage::receiving) {
    violation("firmware piece header " + std::to_string(b[1]) + " outside an update");
    return;
  }
  // A wrong header is recorded but its piece is still accepted.
  if (b != fw_expected_) violation("firmware piece header is not the device's last answer");
  // The last piece may be shorter: with 10000 bytes and a piece size of 4096 the pieces are 4096,
  // 4096 and 1808.
  fw_piece_expected_ = std::min<size_t>(settings_.update.piece_size, fw_total_ - fw_file_.size());
  if (fw_piece_expected_ == 0) {
    violation("firmware piece header after the whole file");
    return;
  }
  fw_piece_.clear();
  inbound_ = inbound::piece;
}

// Called for each transfer of a piece, which may arrive in several; inbound_ stays at piece until
// the expected size is reached.
answer cindra_model::firmware_piece(const std::vector<uint8_t>& data) {
  // refuse_piece counts from 1, so 0 refuses none. A silent refusal accepts the transfer but sends
  // no answer block, leaving the host waiting for one.
  if (int(fw_piece_index_) + 1 == settings_.update.refuse_piece) {
    inbound_ = inbound::block;
    fw_stage_ = fw_stage::failed;
    return settings_.update.refuse_silent ? answer::ok : answer::stall;
  }
  fw_piece_.insert(fw_piece_.end(), data.begin(), data.end());
  if (fw_piece_.size() < fw_piece_expected_) return answer::ok;
  inbound_ = inbound::block;
  if (fw_piece_.size() > fw_piece_expected_) {
    violation("firmware piece of " + std::to_string(fw_piece_.size()) + " bytes, " +
              std::to_string(fw_piece_expected_) + " expected");
    fw_piece_.resize(fw_piece_expected_);
  }
  fw_file_.insert(fw_file_.end(), fw_piece_.begin(), fw_piece_.end());
  ++fw_piece_index_;
  // In the same example the answers are {34, 1, 5904}, {34, 2, 1808} and {34, 3, 0}.
  fw_expected_ = {command::firmware_piece, fw_piece_index_, uint32_t(fw_total_ - fw_file_.size())};
  port_->send(endpoint_in, encode(fw_expected_));
  return answer::ok;
}

void cindra_model::firmware_sent() {
  if (fw_stage_ != fw_stage::receiving) {
    violation("firmware transfer end outside an update");
    return;
  }
  if (fw_file_.size() != fw_total_)
    violation("firmware transfer ended after " + std::to_string(fw_file_.size()) + " of " +
              std::to_string(fw_total_) + " bytes");
  // Polling starts even if the file is short. The first poll must be {81, 0, 0}, again built by
  // the host.
  fw_stage_ = fw_stage::polling;
  fw_expected_ = {command::firmware_result, 0, 0};
}

void cindra_model::firmware_poll(const block& b) {
  fw_polls_.push_back(b);
  if (fw_stage_ != fw_stage::polling) {
    violation("firmware result poll outside an update");
    return;
  }
  if (b != fw_expected_) violation("firmware result poll is not the device's last answer");
  // This poll is already in the list, so with busy_polls 2 the first two polls report running and
  // the third the result.
  const uint32_t polls = uint32_t(fw_polls_.size());
  const bool done = !settings_.update.never_done && int(polls) > settings_.update.busy_polls;
  fw_expected_ = {command::firmware_result, done ? settings_.update.result : update_running, polls};
  port_->send(endpoint_in, encode(fw_expected_));
  if (done) {
    // A further poll is then a violation and gets no answer. An empty firmware_after keeps the old
    // version.
    fw_stage_ = fw_stage::done;
    if (!settings_.update.firmware_after.empty()) firmware_ = settings_.update.firmware_after;
  }
}

}  // namespace kxsim::cindra
