/*
 * Checks the edition's tables against each other and the password functions against good and
 * malformed hashes. The table tests walk the product groups and look up the ids that other tables
 * repeat, so a change to one table alone shows up here. The password tests send hashes from
 * hash_password, the built-in default and broken texts through password_matches. Each test stands
 * alone and the tests share no state.
 */
#include "edition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace ed = kx::edition;

TEST(Edition, ProductGroupsHaveTheirSizesAndDoNotOverlap) {
  const size_t sizes[] = {4, 9, 3, 3};
  std::set<uint16_t> seen;
  for (int g = 1; g <= 4; ++g) {
    EXPECT_EQ(ed::product_group(g).size(), sizes[g - 1]) << "group " << g;
    // One set serves all four groups, so an id repeated within a group or in two groups fails the
    // insert.
    for (uint16_t pid : ed::product_group(g)) EXPECT_TRUE(seen.insert(pid).second) << pid;
  }
  // 0 and 5 lie just outside the valid range on either side.
  EXPECT_TRUE(ed::product_group(0).empty());
  EXPECT_TRUE(ed::product_group(5).empty());
}

TEST(Edition, EveryGroupedRowReachesAGroupAndSettleIdsAreCindra) {
  for (const auto& row : ed::supported_devices()) {
    // A row with its own creator needs no group; 0x0501 is in none.
    if (row.make != ed::creator::by_product_group) continue;
    bool found = false;
    for (int g = 1; g <= 4; ++g)
      for (uint16_t pid : ed::product_group(g)) found |= pid == row.product_id;
    EXPECT_TRUE(found) << row.product_name;
  }
  // Groups 3 and 4 are the two Cindra groups, so a settle id in another group fails.
  for (uint16_t pid : ed::settle_delay_product_ids()) {
    bool cindra = false;
    for (int g = 3; g <= 4; ++g)
      for (uint16_t p : ed::product_group(g)) cindra |= p == pid;
    EXPECT_TRUE(cindra) << pid;
  }
}

TEST(Edition, ModelCodesAreDistinctFourHexDigitNumbers) {
  const int codes[] = {ed::model_code::tovan, ed::model_code::brelo, ed::model_code::fremo,
                       ed::model_code::galtu, ed::model_code::cindra, ed::model_code::hovra,
                       ed::model_code::dulvar, ed::model_code::ilvek, ed::model_code::eskel};
  std::set<int> seen;
  for (int c : codes) {
    EXPECT_TRUE(c > 0 && c <= 0xFFFF) << c;
    EXPECT_TRUE(seen.insert(c).second) << c;
  }
  // The Eskel models are Fremo-family products.
  for (uint16_t pid : ed::eskel_product_ids()) {
    const auto& fremo = ed::product_group(2);
    EXPECT_NE(std::find(fremo.begin(), fremo.end(), pid), fremo.end()) << pid;
  }
}

TEST(Edition, AdminPasswordDefaultIsAHashOfTheDefault) {
  EXPECT_TRUE(ed::password_matches("pelbrink", ed::admin_password_default_hash));
  // Differs from the matching password only in the case of its last letter.
  EXPECT_FALSE(ed::password_matches("pelbrinK", ed::admin_password_default_hash));
  EXPECT_FALSE(ed::password_matches("", ed::admin_password_default_hash));
  EXPECT_EQ(std::string(ed::admin_password_default_hash).find("pelbrink"), std::string::npos);
}

TEST(Edition, HashedPasswordsRoundTripWithFreshSalt) {
  const std::string a = ed::hash_password("s3cret"), b = ed::hash_password("s3cret");
  // The clear text is the same, so only the random salt can make the two hashes differ.
  EXPECT_NE(a, b);
  EXPECT_TRUE(ed::password_matches("s3cret", a));
  EXPECT_FALSE(ed::password_matches("s3cre", a));
}

TEST(Edition, MalformedStoredHashMatchesNothing) {
  // The cases fail at different checks: missing separators, a count that is not a number, a count
  // of 0, a salt that is not hexadecimal, another scheme, and an empty key.
  for (const char* bad : {"", "pelbrink", "pbkdf2-sha256$", "pbkdf2-sha256$x$00$00",
                          "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$10$zz$00", "md5$10$00$00",
                          "pbkdf2-sha256$10$00$"})
    EXPECT_FALSE(ed::password_matches("pelbrink", bad)) << bad;
}

TEST(Edition, WebLinkFollowsCodePage) {
  EXPECT_STREQ(ed::maker_web(ed::code_page_english).text, "Dornell official website");
  EXPECT_STRNE(ed::maker_web(ed::code_page_chinese).url, ed::maker_web(ed::code_page_english).url);
}
