// The firmware update from the host's side: pieces of 1 MiB, each header the
// device's previous answer, the result polls, and the refusal switches.
#include <gtest/gtest.h>

#include "cindra_host.h"

namespace {

using namespace cindra_test;
namespace cmd = kxsim::cindra::command;
using kxsim::cindra::encode;

// Fixture for the update sequence: transfer announces the file and sends its pieces, then the test
// sends firmware_sent and polls for the result. Both the pieces and the polls form chains in which
// the host sends back the block it last received.
class firmware_test : public ::testing::Test {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }

  // The first term repeats every 256 bytes, so alone it would make all 1 MiB pieces alike; i / 977
  // shifts it. Byte 0 is 0 while byte 1048576 is 1073 mod 256 = 49, so swapped or repeated pieces
  // show up in a comparison.
  static std::vector<uint8_t> file(size_t size) {
    std::vector<uint8_t> f(size);
    for (size_t i = 0; i < size; ++i) f[i] = uint8_t(i * 131 + i / 977);
    return f;
  }
  // Sends the file as the host does; the answers in order. Stops at the
  // first failed transfer (its code in *rc).
  std::vector<block> transfer(const std::vector<uint8_t>& f, int* rc, unsigned answer_timeout = 2000) {
    std::vector<block> answers;
    *rc = h_.command(cmd::firmware_announce, 0, uint32_t(f.size()));
    // Only the first header is made by the host, with piece 0 and the full size; later ones are
    // the device's answers.
    block header{cmd::firmware_piece, 0, uint32_t(f.size())};
    for (size_t at = 0; at < f.size() && *rc == 0; at += 1048576) {
      // The last piece may be shorter: 2621440 bytes go out as 1048576, 1048576 and 524288.
      const size_t n = std::min<size_t>(1048576, f.size() - at);
      if ((*rc = h_.write(encode(header))) != 0) break;
      if ((*rc = h_.write({f.begin() + long(at), f.begin() + long(at + n)})) != 0) break;
      // Uses read and not answer(), which would fail the test on the time-outs that the refusal
      // cases expect.
      auto bytes = h_.read(12, answer_timeout, rc);
      if (*rc != 0) break;
      header = kxsim::cindra::decode(bytes);
      answers.push_back(header);
    }
    return answers;
  }
  host h_;
};

TEST_F(firmware_test, pieces_chain_on_the_device_answers_and_polls_end_on_the_result) {
  ASSERT_TRUE(h_.plug({{"firmware", "CDRA230303"},
                       {"firmware_update", {{"busy_polls", 2}, {"result", 3},
                                            {"firmware_after", "CDRA230801"}}}}));
  const auto f = file(2621440);  // 2.5 MiB
  int rc = 0;
  auto answers = transfer(f, &rc);
  ASSERT_EQ(rc, 0);
  // The second word counts the pieces taken and the third gives the bytes still to come: 2621440 -
  // 1048576 = 1572864, then 524288, then 0.
  EXPECT_EQ(answers, (std::vector<block>{{34, 1, 1572864}, {34, 2, 524288}, {34, 3, 0}}));
  ASSERT_EQ(h_.command(cmd::firmware_sent), 0);
  block poll{cmd::firmware_result, 0, 0};
  std::vector<uint32_t> states;
  // Goes on while the state is 1, for 10 polls at most, so a device that never finishes cannot
  // hang the test. With busy_polls at 2 the third poll brings the result.
  for (int i = 0; i < 10 && (states.empty() || states.back() == 1); ++i) {
    h_.write(encode(poll));
    poll = h_.answer();
    states.push_back(poll[1]);
    // The third word numbers the polls from 1, and it goes back to the device in the next poll.
    EXPECT_EQ(poll[2], uint32_t(i + 1));
  }
  EXPECT_EQ(states, (std::vector<uint32_t>{1, 1, 3}));
  h_.with_model([&](kxsim::cindra::cindra_model& m) {
    EXPECT_EQ(m.firmware_file(), f);
    EXPECT_TRUE(m.update_finished());
    EXPECT_EQ(m.piece_headers().size(), 3u);
  });
  h_.command(cmd::firmware_version, 10);
  // The version is a bare 10-byte string, not a 12-byte block, and after the update it is the one
  // from firmware_after.
  EXPECT_EQ(h_.read(10), (std::vector<uint8_t>{'C', 'D', 'R', 'A', '2', '3', '0', '8', '0', '1'}));
  EXPECT_TRUE(kxsim::violations(device_id).empty());
  EXPECT_EQ(kxsim::pending(device_id, kxsim::cindra::endpoint_in), 0u);
}

TEST_F(firmware_test, a_header_or_poll_that_is_not_the_last_answer_is_a_violation) {
  ASSERT_TRUE(h_.plug({{"firmware_update", {{"piece_size", 4}, {"busy_polls", 0}}}}));
  h_.command(cmd::firmware_announce, 0, 8);
  h_.command(cmd::firmware_piece, 0, 8);
  h_.write({1, 2, 3, 4});
  EXPECT_EQ(h_.answer(), (block{34, 1, 4}));
  // The device expects its answer {34, 1, 4} back as the header, so piece 0 with 8 bytes breaks
  // the chain. The piece is still taken, and the update runs on to its result.
  h_.command(cmd::firmware_piece, 0, 8);  // the first header again
  h_.write({5, 6, 7, 8});
  h_.answer();
  h_.command(cmd::firmware_sent);
  h_.command(cmd::firmware_result, 0, 0);
  // With busy_polls at 0 the first poll already brings the result.
  EXPECT_EQ(h_.answer(), (block{81, 2, 1}));
  auto v = kxsim::violations(device_id);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NE(v[0].find("last answer"), std::string::npos);
}

TEST_F(firmware_test, refused_piece_and_endless_update) {
  // Stalled: the piece's write fails and no answer follows.
  ASSERT_TRUE(h_.plug({{"firmware_update", {{"refuse_piece", 2}}}}));
  int rc = 0;
  // 1572864 bytes make two pieces: the first is answered, the second is refused, hence one answer
  // and a pipe error.
  auto answers = transfer(file(1572864), &rc);
  EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_EQ(kxsim::pending(device_id, kxsim::cindra::endpoint_in), 0u);

  // Silent: the piece goes out, its answer never comes.
  kxsim::reset();
  ASSERT_TRUE(h_.plug({{"firmware_update", {{"refuse_piece", 1}, {"refuse", "silent"}}}}));
  // The short answer time-out of 20 ms keeps the wait for the missing answer brief.
  answers = transfer(file(100), &rc, 20);
  EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_TIMEOUT);
  EXPECT_TRUE(answers.empty());

  // Never done: every poll answers "running".
  kxsim::reset();
  ASSERT_TRUE(h_.plug({{"firmware_update", {{"never_done", true}}}}));
  transfer(file(10), &rc);
  ASSERT_EQ(rc, 0);
  h_.command(cmd::firmware_sent);
  block poll{cmd::firmware_result, 0, 0};
  for (int i = 0; i < 60; ++i) {
    h_.write(encode(poll));
    // The answer becomes the next poll; sending the first one again would add violations.
    poll = h_.answer();
    ASSERT_EQ(poll[1], kxsim::cindra::update_running);
  }
  EXPECT_TRUE(kxsim::violations(device_id).empty());
}

}  // namespace
