/*
 * Checks the JSON document mostly through its printed text: a test changes the tree by path or by
 * exact key and compares the whole text, which also catches a changed member order or an unwanted
 * extra member. Walks pair first_child with next_child and remove members in between, because the
 * document's cursor has to survive that. Documents are held by doc_ptr, which drops the creator's
 * reference at the end of scope. The last test follows the reference count itself through a raw
 * pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheme_json.h"

namespace {

using doc_ptr = gb::ref_ptr<gb::json>;

doc_ptr doc(const std::string& text) { return doc_ptr(new gb::json(text)); }

TEST(Json, FindWithCreateBuildsTheObjectsOfThePath) {
  doc_ptr d(new gb::json());
  ASSERT_NE(d->find("a/b", true), nullptr);
  EXPECT_EQ(d->to_text(), R"({"a":{"b":{}}})");
  EXPECT_TRUE(d->set_string("a/b", "x"));
  EXPECT_EQ(d->to_text(), R"({"a":{"b":"x"}})");
  // Empty components are dropped.
  std::string out;
  EXPECT_TRUE(d->get_string("/a//b/", out));
  EXPECT_EQ(out, "x");
  // A path without components names no member, so even create has nothing to build and the answer
  // is null.
  EXPECT_EQ(d->find("", true), nullptr);
  EXPECT_EQ(d->find("//", false), nullptr);
}

TEST(Json, NewMembersGoBehindTheLast) {
  auto d = doc(R"({"z":1,"a":2})");
  d->set_int("m", 3);
  // Replacing a value keeps the member's place, so "a" stays second, while the new "m" is
  // appended.
  d->set_string("a", "s");
  EXPECT_EQ(d->to_text(), R"({"z":1,"a":"s","m":3})");
}

TEST(Json, SetStringReplacesAnObject) {
  auto d = doc(R"({"a":{"x":{"y":1}},"b":2})");
  EXPECT_TRUE(d->set_string("a", "t"));
  EXPECT_EQ(d->to_text(), R"({"a":"t","b":2})");
  EXPECT_TRUE(d->set_int("a", -7));
  EXPECT_EQ(d->to_text(), R"({"a":-7,"b":2})");
}

TEST(Json, PathsMatchObjectMembersOnly) {
  auto d = doc(R"({"a":"text","l":[{"k":1}]})");
  // Create adds missing members but does not turn an existing string into an object; the text
  // compared at the end shows that the failed calls changed nothing.
  EXPECT_EQ(d->find("a/b", true), nullptr);  // a string has no members
  EXPECT_EQ(d->find("l/k", false), nullptr);  // array elements have no key
  EXPECT_EQ(d->find("A", false), nullptr);    // keys compare exactly
  EXPECT_EQ(d->to_text(), R"({"a":"text","l":[{"k":1}]})");
}

TEST(Json, NullPathAppendsToAnArrayRoot) {
  doc_ptr d(new gb::json());
  // The document has no root yet, so this first append makes the array; the second one finds it.
  EXPECT_TRUE(d->set_string(nullptr, "a"));
  EXPECT_TRUE(d->set_int(nullptr, 2));
  EXPECT_TRUE(d->root_is_array());
  EXPECT_EQ(d->to_text(), R"(["a",2])");
  auto o = doc("{}");
  EXPECT_FALSE(o->set_string(nullptr, "a"));
  EXPECT_EQ(o->to_text(), "{}");
}

TEST(Json, GetObjectCopiesTheMember) {
  auto d = doc(R"({"a":{"b":[1,"x"]}})");
  gb::json* copy = nullptr;
  ASSERT_TRUE(d->get_object("a", &copy));
  // The new document arrives with one reference for the caller. held takes it over, so reusing the
  // raw pointer in the last call does not lose the copy.
  doc_ptr held(copy);
  EXPECT_EQ(copy->to_text(), R"({"b":[1,"x"]})");
  copy->set_int("b", 1);
  EXPECT_EQ(d->to_text(), R"({"a":{"b":[1,"x"]}})");
  EXPECT_FALSE(d->get_object("missing", &copy));
}

TEST(Json, TextThatIsNotJsonLeavesNoRoot) {
  for (const char* bad : {"", "{", "{\"a\":}", "nul", "\"open"}) {
    auto d = doc(bad);
    EXPECT_EQ(d->root(), nullptr) << bad;
    EXPECT_EQ(d->to_text(), "") << bad;
    std::string out;
    EXPECT_FALSE(d->get_string("a", out));
    EXPECT_FALSE(d->remove("a"));
    EXPECT_FALSE(d->first_child(out));
  }
  auto d = doc("{}");
  // A failed parse also discards the earlier root, and the same document can take a new text
  // afterwards.
  EXPECT_FALSE(d->attach_text("[1,"));
  EXPECT_EQ(d->root(), nullptr);
  EXPECT_TRUE(d->attach_text("[1]"));
  EXPECT_TRUE(d->root_is_array());
}

TEST(Json, ValueTextByKind) {
  auto d = doc(R"({"n":-1,"f":2.5,"t":true,"F":false,"z":null,"s":"é\"","o":{"a":[1, 2]}})");
  auto text = [&](const char* key, bool as_int) { return gb::json::value_text(d->find(key, false), as_int); };
  EXPECT_EQ(text("n", true), "-1");
  EXPECT_EQ(text("n", false), "-1.000000");
  // As an integer the fraction is cut off, 2.5 giving "2"; otherwise numbers are printed with six
  // decimals.
  EXPECT_EQ(text("f", true), "2");
  EXPECT_EQ(text("f", false), "2.500000");
  EXPECT_EQ(text("t", false), "true");
  EXPECT_EQ(text("F", false), "false");
  EXPECT_EQ(text("z", false), "null");
  // A string comes back as its bare content, without the quotes and escapes that to_text would
  // add.
  EXPECT_EQ(text("s", false), "é\"");
  EXPECT_EQ(text("o", false), R"({"a":[1,2]})");
}

TEST(Json, PrinterKeepsUtf8AndEscapesControls) {
  auto d = doc("{}");
  d->set_string("k\xE9\xBB\x98", std::string("a\"b\\c\n\x01\xE4\xB8\xAD"));
  EXPECT_EQ(d->to_text(), "{\"k\xE9\xBB\x98\":\"a\\\"b\\\\c\\n\\u0001\xE4\xB8\xAD\"}");
}

// Walks the root's members, removes the victim while the cursor stands on it and returns the keys
// in the order seen. A skipped member would be absent from the list, a repeated one would be there
// twice.
std::vector<std::string> walk_removing(const std::string& text, const std::string& victim) {
  auto d = doc(text);
  std::vector<std::string> seen;
  std::string value, key;
  for (bool more = d->first_child(value, &key); more; more = d->next_child(value, &key)) {
    seen.push_back(key);
    if (key == victim) {
      EXPECT_TRUE(d->remove(key.c_str()));
    }
  }
  return seen;
}

TEST(Json, RemovingTheCurrentMemberNeitherSkipsNorRepeats) {
  const std::string text = R"({"a":1,"b":2,"c":3})";
  using list = std::vector<std::string>;
  // The victims are the first, a middle, the last and the sole member. The first differs from the
  // others in having no predecessor for the cursor to step back to.
  EXPECT_EQ(walk_removing(text, "a"), (list{"a", "b", "c"}));
  EXPECT_EQ(walk_removing(text, "b"), (list{"a", "b", "c"}));
  EXPECT_EQ(walk_removing(text, "c"), (list{"a", "b", "c"}));
  EXPECT_EQ(walk_removing(R"({"a":1})", "a"), (list{"a"}));
}

TEST(Json, RemovingEveryMemberWhileWalking) {
  auto d = doc(R"({"a":1,"b":2,"c":3})");
  std::vector<std::string> seen;
  std::string value, key;
  for (bool more = d->first_child(value, &key); more; more = d->next_child(value, &key)) {
    seen.push_back(key + "=" + value);
    // Each removed member is the root's first at that moment, so the cursor goes to the detached
    // item again and again.
    d->remove(key.c_str());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1.000000", "b=2.000000", "c=3.000000"}));
  EXPECT_EQ(d->to_text(), "{}");
}

TEST(Json, RemovingTheNextFirstMemberAfterTheFirstKeepsTheWalkSound) {
  auto d = doc(R"({"a":1,"b":2,"c":3})");
  std::string value, key;
  ASSERT_TRUE(d->first_child(value, &key));
  d->remove("a");
  // After "a" is gone the cursor stands on the detached item, whose next is "b". Removing "b" has
  // to move that link on to "c", or the walk would follow a freed item.
  d->remove("b");  // the member the walk would give next
  ASSERT_TRUE(d->next_child(value, &key));
  EXPECT_EQ(key, "c");
  EXPECT_FALSE(d->next_child(value, &key));
}

TEST(Json, MemberKeysAreNeverSplit) {
  auto d = doc("{}");
  // By contrast, find("a/b", true) would make an object "a" with a member "b" inside.
  cJSON* m = d->member("a/b", true);
  ASSERT_NE(m, nullptr);
  gb::cjson::make_string(m, "1");
  EXPECT_EQ(d->to_text(), R"({"a/b":"1"})");
  EXPECT_TRUE(d->remove_member("a/b"));
  EXPECT_FALSE(d->remove_member("a/b"));
}

TEST(Refer, CountStartsAtOneAndTheLastReleaseDeletes) {
  // Static, because a member function of a local class cannot use the automatic variables of the
  // function around it.
  static int deleted = 0;
  struct probe : gb::refer {
    ~probe() override { ++deleted; }
  };
  // A raw pointer, as the test gives back both references by hand; a ref_ptr would release once
  // more at scope exit.
  auto* p = new probe();
  EXPECT_EQ(p->add_ref(), 2);
  EXPECT_EQ(p->release(), 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(p->release(), 0);
  EXPECT_EQ(deleted, 1);
}

}  // namespace
