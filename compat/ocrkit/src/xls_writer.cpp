// BIFF8 workbook stream: globals (shared strings, sheet list) and one worksheet per page.
#include "xls_writer.h"

#include <algorithm>
#include <cstdint>

#include "compound_file.h"
#include "utf8_text.h"

namespace quorbit {

namespace {

// Builds a whole workbook stream in memory and hands it to write_compound_file. write_xls cuts
// each line into cells, puts every cell's text in one workbook-wide string list and keeps only the
// indexes in the sheets. The worksheets are serialised first, because the globals in front of them
// must name each sheet's offset in the stream. Every record passes through record(), which adds
// type and length.
constexpr uint16_t rec_bof = 0x0809;
constexpr uint16_t rec_eof = 0x000A;
constexpr uint16_t rec_codepage = 0x0042;
constexpr uint16_t rec_window1 = 0x003D;
constexpr uint16_t rec_boundsheet = 0x0085;
constexpr uint16_t rec_sst = 0x00FC;
constexpr uint16_t rec_continue = 0x003C;
constexpr uint16_t rec_dimensions = 0x0200;
constexpr uint16_t rec_labelsst = 0x00FD;
constexpr uint16_t rec_window2 = 0x023E;
constexpr std::size_t max_record_data = 8224;
// At the limit a string takes 2 * 4000 + 3 = 8003 bytes, under the 8224 a record may hold.
constexpr std::size_t max_cell_units = 4000;  // keeps every string inside one record
constexpr uint32_t max_rows = 65536;
constexpr uint32_t max_columns = 256;

void put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length counts the data alone, not the four header bytes. It is a 16-bit field, so callers
// keep data within max_record_data.
void record(std::string& stream, uint16_t type, const std::string& data) {
  put16(stream, type);
  put16(stream, static_cast<uint16_t>(data.size()));
  stream += data;
}

std::string bof(uint16_t substream) {
  std::string d;
  put16(d, 0x0600);  // BIFF8
  put16(d, substream);
  put16(d, 0x0DBB);  // build
  put16(d, 0x07CC);  // year
  put32(d, 0);
  put32(d, 0x06);
  return d;
}

// An uncompressed (UTF-16) string with a 16-bit character count.
std::string unicode_string(std::u16string text) {
  if (text.size() > max_cell_units) text.resize(max_cell_units);
  std::string d;
  put16(d, static_cast<uint16_t>(text.size()));
  // The flag byte 1 marks two bytes per character.
  d.push_back(1);
  for (const char16_t c : text) put16(d, c);
  return d;
}

struct sheet {
  std::vector<std::vector<uint32_t>> rows;  // shared-string indexes
  // Width of the widest row; rows may be shorter.
  uint16_t columns = 0;
};

std::string worksheet(const sheet& s) {
  std::string out;
  record(out, rec_bof, bof(0x0010));
  std::string dim;
  put32(dim, 0);
  // The end of the range is one past the last row, which can be 65536 and so needs 32 bits.
  put32(dim, static_cast<uint32_t>(s.rows.size()));
  put16(dim, 0);
  put16(dim, s.columns);
  put16(dim, 0);
  record(out, rec_dimensions, dim);
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    for (std::size_t c = 0; c < s.rows[r].size(); ++c) {
      std::string cell;
      put16(cell, static_cast<uint16_t>(r));
      put16(cell, static_cast<uint16_t>(c));
      put16(cell, 0);  // default cell format
      put32(cell, s.rows[r][c]);
      record(out, rec_labelsst, cell);
    }
  }
  std::string window;
  put16(window, 0x06B6);
  put16(window, 0);
  put16(window, 0);
  put32(window, 0x40);
  put16(window, 0);
  put16(window, 0);
  put32(window, 0);
  record(out, rec_window2, window);
  record(out, rec_eof, {});
  return out;
}

// The shared-string table, continued in further records at string boundaries.
void shared_strings(std::string& out, const std::vector<std::string>& strings, uint32_t total) {
  std::string data;
  // Cells using the table come first, then strings in it. Both are equal here, as write_xls adds a
  // string for every cell without merging duplicates.
  put32(data, total);
  put32(data, static_cast<uint32_t>(strings.size()));
  uint16_t type = rec_sst;
  for (const std::string& s : strings) {
    // The first string fits beside the eight count bytes (8 + 8003 = 8011), so the first record is
    // never written without one. Breaking only between strings means no string has to be resumed
    // inside a continue record.
    if (data.size() + s.size() > max_record_data) {
      record(out, type, data);
      data.clear();
      type = rec_continue;
    }
    data += s;
  }
  record(out, type, data);
}

}  // namespace

// The tallest word sets the scale: at a height of 30 pixels a gap of 61 starts a new cell and a
// gap of 60 does not.
std::vector<std::string> line_cells(const ocr_line& line) {
  int height = 0;
  for (const ocr_word& w : line.words) height = std::max(height, w.box.bottom - w.box.top);
  bool split = false;
  for (std::size_t i = 1; i < line.words.size(); ++i)
    if (line.words[i].box.left - line.words[i - 1].box.right > 2 * height) split = true;
  // Returns the line's own text with its spacing, also for a line without words; past this point
  // there are at least two words.
  if (!split) return {line.text};
  std::vector<std::string> cells{line.words.front().text};
  for (std::size_t i = 1; i < line.words.size(); ++i) {
    if (line.words[i].box.left - line.words[i - 1].box.right > 2 * height)
      cells.push_back(line.words[i].text);
    else
      cells.back() += " " + line.words[i].text;
  }
  return cells;
}

bool write_xls(const std::vector<ocr_page>& pages, const std::string& file_name) {
  std::vector<std::string> strings;
  uint32_t references = 0;
  // Without pages the workbook still gets one empty sheet.
  std::vector<sheet> sheets(pages.empty() ? 1 : pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const ocr_line& line : pages[p].lines) {
      // Lines beyond the sheet's row limit are dropped, as are cells beyond the column limit
      // below.
      if (sheets[p].rows.size() >= max_rows) break;
      std::vector<uint32_t> row;
      for (const std::string& cell : line_cells(line)) {
        if (row.size() >= max_columns) break;
        // The index is the list's size before the string is added.
        row.push_back(static_cast<uint32_t>(strings.size()));
        strings.push_back(unicode_string(to_utf16(cell)));
        ++references;
      }
      sheets[p].columns = std::max(sheets[p].columns, static_cast<uint16_t>(row.size()));
      sheets[p].rows.push_back(std::move(row));
    }
  }

  std::vector<std::string> sheet_streams;
  for (const sheet& s : sheets) sheet_streams.push_back(worksheet(s));
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string name = "Page " + std::to_string(i + 1);
    names.emplace_back(name.begin(), name.end());
  }

  // The globals' size fixes the sheets' offsets; the sheet list records
  // have a known size, so they are sized with zero offsets first.
  const auto globals = [&](const std::vector<uint32_t>& offsets) {
    std::string g;
    record(g, rec_bof, bof(0x0005));
    std::string cp;
    put16(cp, 1200);  // UTF-16
    record(g, rec_codepage, cp);
    std::string w1;
    for (const uint16_t v : {0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 0x258}) put16(w1, v);
    record(g, rec_window1, w1);
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string bs;
      put32(bs, offsets[i]);
      bs.push_back(0);  // visible
      bs.push_back(0);  // worksheet
      // The name's length is a single byte here, unlike the 16-bit count in unicode_string.
      bs.push_back(static_cast<char>(names[i].size()));
      bs.push_back(1);
      for (const char16_t c : names[i]) put16(bs, c);
      record(g, rec_boundsheet, bs);
    }
    shared_strings(g, strings, references);
    record(g, rec_eof, {});
    return g;
  };
  std::vector<uint32_t> offsets(sheets.size(), 0);
  uint32_t at = static_cast<uint32_t>(globals(offsets).size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // With globals of 500 bytes and a first sheet of 200, the offsets are 500 and 700, counted
    // from the start of the stream.
    offsets[i] = at;
    at += static_cast<uint32_t>(sheet_streams[i].size());
  }
  // An offset takes four bytes whatever its value, so this second pass has the size measured above
  // and the offsets hold.
  std::string stream = globals(offsets);
  for (const std::string& s : sheet_streams) stream += s;
  return write_compound_file(file_name, u"Workbook", std::move(stream));
}

}  // namespace quorbit
