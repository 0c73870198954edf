// The device decoders on records built here: Brelo block streams, Cindra
// double-width sheets and Fremo single images.
#include "edition.h"
#include "pipeline/image_decoders.h"
#include "pipeline/page_decoder.h"
#include "pipeline/pipeline_processor.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

namespace model_code = kx::edition::model_code;
using kx::pipeline::BreloDecode;
using kx::pipeline::pipeline_processor;
using kx::pipeline::shared_bytes;

// PNG is the default because it is lossless, so tests can compare exact sample values; a JPEG
// would shift them.
std::vector<uint8_t> encode(const cv::Mat& page, const char* ext = ".png") {
  std::vector<uint8_t> out;
  cv::imencode(ext, page, out);
  return out;
}

// Blocks of 1023 payload bytes and a marker; the last block zero-padded.
void append_blocks(std::vector<uint8_t>& stream, const std::vector<uint8_t>& payload, uint8_t marker) {
  // A payload of 1500 bytes makes two blocks, 1023 and 477 bytes, the second filled with zeros up
  // to its marker at index 1023. The padding stays in the stream, so a demultiplexed side is a
  // multiple of 1023 long.
  for (size_t at = 0; at < payload.size(); at += 1023) {
    std::vector<uint8_t> block(1024, 0);
    memcpy(block.data(), payload.data() + at, std::min<size_t>(1023, payload.size() - at));
    block[1023] = marker;
    stream.insert(stream.end(), block.begin(), block.end());
  }
}

shared_bytes share(std::vector<uint8_t> bytes) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// The blocks arrive as front, junk, back, front, so the decoder must sort them by marker and join
// the two parts of the front across the others.
TEST(brelo_decode, demultiplexes_sides_drops_junk_blocks_and_a_trailing_partial_block) {
  std::vector<uint8_t> front(1500), back(700), junk(1023, 7);
  // Front bytes count up and back bytes count down, so a block put on the wrong side shows up in
  // the comparison.
  for (size_t i = 0; i < front.size(); ++i) front[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < back.size(); ++i) back[i] = static_cast<uint8_t>(255 - i);
  std::vector<uint8_t> stream;
  append_blocks(stream, {front.begin(), front.begin() + 1023}, 0);
  // Marker 9 is neither front (0) nor back (255), so this block must leave no trace in either
  // buffer.
  append_blocks(stream, junk, 9);
  append_blocks(stream, back, 255);
  append_blocks(stream, {front.begin() + 1023, front.end()}, 0);
  stream.resize(stream.size() + 500, 0);  // a partial block

  const auto buffers = BreloDecode(share(stream)).buffers();
  ASSERT_EQ(buffers.size(), 2u);
  // Two front blocks give 2 x 1023 = 2046 bytes, so the size includes the padding; the comparison
  // below covers only the 1500 bytes that were put in.
  ASSERT_EQ(buffers[0]->size(), 2046u);
  EXPECT_TRUE(std::equal(front.begin(), front.end(), buffers[0]->begin()));
  ASSERT_EQ(buffers[1]->size(), 1023u);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), buffers[1]->begin()));

  // Two whole blocks take 2048 of the 2500 bytes; the remaining 452 are no full block and must be
  // ignored. The markers sit at 1023 and 2047, the last byte of each block.
  std::vector<uint8_t> short_stream(2500, 0);
  short_stream[1023] = 0;
  short_stream[2047] = 255;
  const auto two = BreloDecode(share(short_stream)).buffers();
  EXPECT_EQ(two[0]->size(), 1023u);
  EXPECT_EQ(two[1]->size(), 1023u);
}

// A processor fed with raw bytes directly.
class fed_processor : public pipeline_processor {
 public:
  using pipeline_processor::pipeline_processor;
  // Old pages are cleared so that what a test sees comes from the next decode, also when that one
  // fails early. It is needed before each decode, which uses up the raw bytes.
  void feed(std::vector<uint8_t> bytes) {
    pages_.clear();
    raw_data_ = std::move(bytes);
  }
};

decode_hints hints(int channels, bool duplex) {
  decode_hints h{};
  h.dpi = 200;
  h.bits = 8;
  h.channels = channels;
  h.duplex = duplex;
  return h;
}

// The fields not set here are zero. With filter at 3 but multioutputtype at 0 the exception to the
// colour rule does not apply, so pixtype 2 still gives colour on the brelo and cindra models.
image_process_param params(bool duplex, int pixtype) {
  image_process_param p{};
  p.is_duplex = duplex;
  p.pixtype = pixtype;
  p.filter = 3;
  p.resolution_dst = 200;
  p.resolution_native = 200;
  return p;
}

// Takes width before height, while the matrix constructor wants rows first, hence the swapped
// arguments.
cv::Mat filled(int w, int h, uint8_t value) { return cv::Mat(h, w, CV_8UC3, cv::Scalar::all(value)); }

// The records hold PNGs, yet the pages are read as three-channel: for brelo the colour rule with
// pixtype 2 overrides the gray default for PNGs. The values 50 and 200 tell the sides apart.
TEST(image_decode, brelo_duplex_gives_front_then_back_and_a_front_only_record_its_front) {
  std::vector<uint8_t> stream;
  append_blocks(stream, encode(filled(40, 30, 50)), 0);
  append_blocks(stream, encode(filled(40, 30, 200)), 255);
  fed_processor p(model_code::brelo, true);
  p.feed(stream);
  ASSERT_EQ(p.decode(model_code::brelo, params(true, 2), hints(3, true)), 0);
  ASSERT_EQ(p.pages().size(), 2u);
  EXPECT_EQ(p.pages()[0].at<cv::Vec3b>(0, 0)[0], 50);
  EXPECT_EQ(p.pages()[1].at<cv::Vec3b>(0, 0)[0], 200);

  image_process_param swapped = params(true, 2);
  swapped.is_switchfrontback = 1;
  p.feed(stream);
  ASSERT_EQ(p.decode(model_code::brelo, swapped, hints(3, true)), 0);
  EXPECT_EQ(p.pages()[0].at<cv::Vec3b>(0, 0)[0], 200);

  // Duplex is still requested here, so the missing back must lead to one page and not to an error.
  std::vector<uint8_t> front_only;
  append_blocks(front_only, encode(filled(40, 30, 50)), 0);
  p.feed(front_only);
  ASSERT_EQ(p.decode(model_code::brelo, params(true, 2), hints(3, true)), 0);
  ASSERT_EQ(p.pages().size(), 1u);
  EXPECT_EQ(p.pages()[0].at<cv::Vec3b>(0, 0)[0], 50);
}

TEST(image_decode, cindra_sheet_is_cut_right_half_first_and_the_odd_column_unused) {
  // The width is odd on purpose: 4961 / 2 = 2480, which leaves column 4960 outside both halves.
  cv::Mat sheet(20, 4961, CV_8UC3, cv::Scalar::all(255));
  sheet(cv::Rect(0, 0, 2480, 20)).setTo(cv::Scalar::all(0));  // the back, on the left
  fed_processor p(model_code::cindra, true);
  p.feed(encode(sheet));
  ASSERT_EQ(p.decode(model_code::cindra, params(true, 2), hints(3, true)), 0);
  ASSERT_EQ(p.pages().size(), 2u);
  EXPECT_EQ(p.pages()[0].cols, 2480);
  EXPECT_EQ(p.pages()[1].cols, 2480);
  // White is the right half, so it has to be page 0, the front; the black left half follows.
  EXPECT_EQ(p.pages()[0].at<cv::Vec3b>(5, 5)[0], 255);
  EXPECT_EQ(p.pages()[1].at<cv::Vec3b>(5, 5)[0], 0);

  // In simplex the sheet is still cut in two, but the white right half alone is kept.
  p.feed(encode(sheet));
  ASSERT_EQ(p.decode(model_code::cindra, params(false, 2), hints(3, false)), 0);
  ASSERT_EQ(p.pages().size(), 1u);
  EXPECT_EQ(p.pages()[0].at<cv::Vec3b>(5, 5)[0], 255);
}

// Four records on one processor: a PNG, a JPEG, an unknown model and bytes in no known format. The
// first two also show that png() follows the latest record and does not stick.
TEST(image_decode, png_reads_gray_unknown_model_and_undecodable_bytes_give_no_page) {
  fed_processor p(model_code::fremo, true);
  p.feed(encode(filled(16, 8, 90)));
  // Three channels are hinted, but fremo has no colour rule to win over the gray default for PNGs.
  ASSERT_EQ(p.decode(model_code::fremo, params(true, 1), hints(3, true)), 0);
  EXPECT_EQ(p.pages()[0].channels(), 1);
  EXPECT_TRUE(p.png());

  p.feed(encode(filled(16, 8, 90), ".jpg"));
  ASSERT_EQ(p.decode(model_code::fremo, params(true, 2), hints(3, true)), 0);
  EXPECT_EQ(p.pages()[0].channels(), 3);
  EXPECT_FALSE(p.png());

  p.feed(encode(filled(16, 8, 90)));
  // No decoder exists for this model number, so the call fails with -1 before any image is looked
  // at.
  EXPECT_EQ(p.decode(0x7777, params(true, 2), hints(3, true)), -1);
  // 0xAB begins none of the four signatures, so the page decoder refuses the bytes and the record
  // ends without pages.
  p.feed(std::vector<uint8_t>(300, 0xAB));
  EXPECT_EQ(p.decode(model_code::fremo, params(true, 2), hints(3, true)), SCANNER_ERR_NO_DATA);
  EXPECT_TRUE(p.pages().empty());
}

// Black-and-white pages come as one-bit PNGs; a gray page of 0 and 255 from
// each, whatever the row length, and a stream cut short is no page.
TEST(image_decode, bilevel_png_gives_black_and_white_samples) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  cv::RNG rng(55);
  // Widths chosen around the eight pixels of a packed byte: 1 and 7 use just the partial copy, 8
  // just the whole one, and 9 and 2481 both.
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(7, 3), cv::Size(8, 5), cv::Size(9, 4),
                              cv::Size(2481, 40)}) {
    SCOPED_TRACE(size);
    cv::Mat noise(size, CV_8UC1);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat bw;
    cv::threshold(noise, bw, 127, 255, cv::THRESH_BINARY);
    std::vector<uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", bw, png, {cv::IMWRITE_PNG_BILEVEL, 1}));
    ASSERT_EQ(png[24], 1);  // one bit per pixel
    cv::Mat page;
    ASSERT_TRUE(kx::pipeline::decode_page(png.data(), png.size(), false, page));
    ASSERT_EQ(page.type(), CV_8UC1);
    EXPECT_EQ(cv::norm(page, bw, cv::NORM_INF), 0);
    // The colour request goes through the general PNG decoder, so equal samples in all three
    // channels show that both ways agree.
    cv::Mat colour;
    ASSERT_TRUE(kx::pipeline::decode_page(png.data(), png.size(), true, colour));
    cv::Mat channels[3];
    cv::split(colour, channels);
    for (const cv::Mat& c : channels) EXPECT_EQ(cv::norm(c, bw, cv::NORM_INF), 0);
    // Only the large image is cut, as the small ones have too few bytes for it. Page still holds
    // the good result from above, so this also checks that a failed decode empties it.
    if (size.area() > 1000) {
      EXPECT_FALSE(kx::pipeline::decode_page(png.data(), png.size() - 40, false, page));
      EXPECT_TRUE(page.empty());
    }
  }
}

// Pages are set directly without a decode, so the stored parameters are all zero and the
// concatenation mode is 0.
TEST(pipeline_stages, fold_keeps_a_lone_page_and_joins_a_pair) {
  pipeline_processor p(model_code::brelo, true);
  p.pages() = {filled(10, 20, 1)};
  p.fold();
  ASSERT_EQ(p.pages().size(), 1u);
  EXPECT_EQ(p.pages()[0].cols, 10);

  p.pages() = {filled(10, 20, 1), filled(10, 20, 2)};
  p.fold();
  ASSERT_EQ(p.pages().size(), 1u);
  // Two pages 10 wide and 20 high make one of 20 by 20, so mode 0 puts them side by side; stacked,
  // they would be 10 by 40.
  EXPECT_EQ(p.pages()[0].size(), cv::Size(20, 20));
}

}  // namespace
