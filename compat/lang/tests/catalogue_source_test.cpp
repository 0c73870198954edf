/*
 * Checks how texts get their numbers and how the catalogue source is parsed. The StringId tests
 * pin the UTF-16LE conversion and the CRC to fixed values, and the CatalogueSource tests feed
 * small sources through read() and look at the ids, texts and errors that come back. The numbering
 * test builds on the natural ids pinned in the first one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "catalogue_source.h"
#include "string_id.h"

namespace kx::lang {
namespace {

source_catalogue read(const std::string& text) {
    std::istringstream in(text);
    return read_catalogue(in, "cat");
}

TEST(StringId, CrcOfUtf16Text) {
    // The standard CRC-32 check value.
    EXPECT_EQ(crc32_ieee("123456789"), 0xCBF43926u);
    // The explicit length 4 is needed because the expected bytes contain zeros.
    EXPECT_EQ(utf16le_of("A°"), std::string("A\0\xB0\0", 4));
    EXPECT_EQ(utf16le_of("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));  // surrogate pair
    const struct {
        const char* text;
        uint16_t id;
    } cases[] = {{"黑白", 18344}, {"256级灰度", 44506}, {"无", 29892},          {"弱", 22824},
                 {"0°", 35077},   {"A4", 5043},         {"正在扫描……", 21315}, {"帮助", 13267}};
    for (const auto& c : cases) {
        EXPECT_EQ(natural_string_id(c.text), c.id) << c.text;
    }
}

TEST(StringId, RejectsInvalidUtf8) {
    // In order: an impossible lead byte, two truncated sequences, an overlong form, a surrogate,
    // and a value of 0x110000, just past the last code point.
    for (const char* bad : {"\xFF", "\xC3", "\xE4\xB8", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(utf16le_of(bad)) << bad;
    }
}

TEST(CatalogueSource, RepeatedAndClashingTextsTakeTheNextFreeNumber) {
    // 无 has the natural id 29892, so its repeat takes 29893; the third skips 29894, held by an
    // explicit id, and takes 29895. 0° loses 35077 to an explicit id that comes later in the
    // source and moves to 35078.
    const auto cat = read("# comment\n\n无\tNone\n弱\tWeak\n无\tNone\n@29894\t别\tOther\n无\tNone\n0°\t0°\n@35077\t占\tTaken\n");
    ASSERT_TRUE(cat.errors.empty());
    ASSERT_EQ(cat.entries.size(), 7u);
    EXPECT_EQ(cat.entries[0].id, 29892);
    EXPECT_EQ(cat.entries[1].id, 22824);
    EXPECT_EQ(cat.entries[2].id, 29893);
    EXPECT_EQ(cat.entries[3].id, 29894);  // fixed numbers are taken first
    EXPECT_EQ(cat.entries[4].id, 29895);
    EXPECT_EQ(cat.entries[5].id, 35078);
    EXPECT_EQ(cat.entries[6].id, 35077);
    // Comment and blank lines yield no entry but still count as lines.
    EXPECT_EQ(cat.entries[5].line, 8);
}

TEST(CatalogueSource, KeepsBlanksAndReadsEscapes) {
    const auto cat = read("    背景\t    Background\r\n行\\n二\tline\\tTAB\\\\\n");
    ASSERT_TRUE(cat.errors.empty());
    ASSERT_EQ(cat.entries.size(), 2u);
    EXPECT_EQ(cat.entries[0].zh, "    背景");
    EXPECT_EQ(cat.entries[0].en, "    Background");
    EXPECT_EQ(cat.entries[1].zh, "行\n二");
    EXPECT_EQ(cat.entries[1].en, "line\tTAB\\");
}

TEST(CatalogueSource, ReportsEveryBadLine) {
    const char* bad[] = {"no tab",        "a\tb\tc",     "\tempty",    "empty\t",        "bad\\q\tx",
                         "x\ttrailing\\", "@\tx\ty",     "@70000\tx\ty", "@12a\tx\ty", "@5\tonly",
                         "\xFF\tx"};
    for (const char* line : bad) {
        // A good first line shows that a bad one is reported with its own number, 2, and does not
        // discard the entries around it.
        const auto cat = read(std::string("ok\tok\n") + line + "\n");
        ASSERT_EQ(cat.errors.size(), 1u) << line;
        EXPECT_EQ(cat.errors[0].rfind("cat:2: ", 0), 0u) << cat.errors[0];
        EXPECT_EQ(cat.entries.size(), 1u);
    }
    const auto twice = read("@7\ta\tb\n@7\tc\td\n");
    EXPECT_EQ(twice.errors.size(), 1u);
}

}  // namespace
}  // namespace kx::lang
