// Capability containers as bytes: the creators, the current-item readers, the
// release rule with a counted allocator, Fix32 rounding and TW_STR255 cuts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "twpp/capability.h"
#include "twpp/memory.h"
#include "twpp/text.h"

namespace {

using namespace Twpp;

// Every block the source allocates is counted until it is freed.
std::set<void*> live;
// Records the address in live until counted_free removes it, so whatever is left there after a
// test is a leaked container.
TW_HANDLE counted_allocate(TW_UINT32 size) {
  void* p = calloc(size, 1);
  live.insert(p);
  return p;
}
void counted_free(TW_HANDLE h) {
  live.erase(h);
  free(h);
}
// Handles are plain pointers here, so locking returns the handle itself and there is nothing to
// undo on unlock. The tests rely on this when they copy bytes straight into a handle.
TW_MEMREF identity_lock(TW_HANDLE h) { return h; }
void no_unlock(TW_HANDLE) {}

class Containers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fields go by position: size, no manager entry, then allocate, free, lock and unlock.
    // Swapping two of the same signature would still compile.
    TW_ENTRYPOINT e{sizeof(TW_ENTRYPOINT), nullptr, &counted_allocate, &counted_free, &identity_lock, &no_unlock};
    setEntryPoints(e);
    live.clear();
  }
  // Runs after the test body has returned, so local Capability objects have already released their
  // containers when the set is checked.
  void TearDown() override { EXPECT_TRUE(live.empty()) << live.size() << " containers leaked"; }

  // Reads the container without locking it, which works because of identity_lock. The caller must
  // keep n within the allocated block.
  static std::vector<uint8_t> bytes(const Capability& cap, size_t n) {
    const auto* p = static_cast<const uint8_t*>(cap.container());
    return std::vector<uint8_t>(p, p + n);
  }
};

// Builds expected images byte by byte, low byte first, so they do not come from the code under
// test: le16(0xFFFE) gives FE FF.
std::vector<uint8_t> le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each image is compared over its own length, starting with the item type. The rows keep their
// Capability objects alive until the comparison is done.
TEST_F(Containers, CreatorsWriteTheStandardByteImages) {
  struct row {
    const char* what;
    Capability cap;
    std::vector<uint8_t> image;
  };
  std::vector<row> rows;
  // A 16-bit -5 has to fill the 32-bit item with its sign, hence 0xFFFFFFFB; the unsigned 65535 in
  // the next row gets zeros in the upper half.
  rows.push_back({"int16 one-value sign-extends", Capability::createOneValue<TW_INT16>(1, -5),
                  cat({le16(TWTY_INT16), le32(0xFFFFFFFB)})});
  rows.push_back({"uint16 one-value zero-extends", Capability::createOneValue<TW_UINT16>(1, 65535),
                  cat({le16(TWTY_UINT16), le32(0x0000FFFF)})});
  rows.push_back({"bool one-value is 0 or 1", Capability::createOneValue<Bool>(1, Bool::fromRaw(2)),
                  cat({le16(TWTY_BOOL), le32(1)})});
  // -1.5 is whole -2, which is 0xFFFE, plus a fraction of 32768 / 65536.
  rows.push_back({"fix32 one-value", Capability::createOneValue<Fix32>(1, Fix32(-1.5f)),
                  cat({le16(TWTY_FIX32), le16(0xFFFE), le16(32768)})});
  rows.push_back({"int32 enumeration", Capability::createEnumeration<TW_INT32>(1, {5, 10, 20}, 1, 2),
                  cat({le16(TWTY_INT32), le32(3), le32(1), le32(2), le32(5), le32(10), le32(20)})});
  rows.push_back({"uint16 enumeration keeps item width", Capability::createEnumeration<TW_UINT16>(1, {0, 5}, 1, 0),
                  cat({le16(TWTY_UINT16), le32(2), le32(1), le32(0), le16(0), le16(5)})});
  rows.push_back({"empty enumeration", Capability::createEnumeration<TW_UINT32>(1, {}, 7, 9),
                  cat({le16(TWTY_UINT32), le32(0), le32(7), le32(9)})});
  // createRange takes the current value 30 before the default 50, but the image holds them the
  // other way round.
  rows.push_back({"int32 range: default before current", Capability::createRange<TW_INT32>(1, 0, 100, 1, 30, 50),
                  cat({le16(TWTY_INT32), le32(0), le32(100), le32(1), le32(50), le32(30)})});
  rows.push_back({"uint16 array", Capability::createArray<TW_UINT16>(1, 2), cat({le16(TWTY_UINT16), le32(2), le16(0), le16(0)})});
  for (const row& r : rows) {
    EXPECT_EQ(r.cap.id(), 1) << r.what;
    EXPECT_EQ(bytes(r.cap, r.image.size()), r.image) << r.what;
  }
  const Capability text = Capability::createOneValue<Str255>(2, Str255("abc"));
  // The image is two bytes of item type and a 256-byte field. After the three letters, the other
  // 253 bytes must be zero.
  const auto image = bytes(text, 258);
  EXPECT_EQ(std::string(image.begin() + 2, image.begin() + 5), "abc");
  EXPECT_EQ(std::count(image.begin() + 5, image.end(), 0), 253);
}

// The application's container read by each reader.
struct read_case {
  const char* what;
  TW_UINT16 conType;
  std::vector<uint8_t> container;
  bool rangeAllowed;
  int64_t expected;  // -1000 means refused with a capability exception
};

TEST_F(Containers, ReadersTakeTheCurrentItemAndRefuseWhatTheyCannotRead) {
  const std::vector<read_case> cases = {
      {"one-value 32 bits", TWON_ONEVALUE, cat({le16(TWTY_INT32), le32(77)}), true, 77},
      {"enumeration item at the current index", TWON_ENUMERATION,
       cat({le16(TWTY_INT32), le32(3), le32(1), le32(2), le32(5), le32(10), le32(20)}), true, 10},
      {"range current value", TWON_RANGE, cat({le16(TWTY_INT32), le32(0), le32(100), le32(1), le32(50), le32(30)}), true, 30},
      {"range refused", TWON_RANGE, cat({le16(TWTY_INT32), le32(0), le32(100), le32(1), le32(50), le32(30)}), false, -1000},
      {"index beyond the items", TWON_ENUMERATION, cat({le16(TWTY_INT32), le32(2), le32(2), le32(0), le32(5), le32(10)}), true, -1000},
      {"array refused", TWON_ARRAY, cat({le16(TWTY_INT32), le32(1), le32(5)}), true, -1000},
      {"unknown container type", 0, cat({le16(TWTY_INT32), le32(5)}), true, -1000},
  };
  for (const read_case& c : cases) {
    TW_HANDLE h = counted_allocate(static_cast<TW_UINT32>(c.container.size()));
    memcpy(h, c.container.data(), c.container.size());
    TW_CAPABILITY record{0x8801, c.conType, h};
    // The guard is set before a Capability refers to the block and lifted after the last use, and
    // then the test frees the block itself. Both cleanup calls stand after the catch, so a refused
    // container is freed too.
    guardAppContainer(h);
    try {
      // A container that should be refused but is read also fails here, because the value returned
      // is not -1000.
      const TW_INT32 v = Capability::fromRecord(record).currentItem<TW_INT32>(c.rangeAllowed);
      EXPECT_EQ(v, c.expected) << c.what;
    } catch (const CapabilityException&) {
      EXPECT_EQ(c.expected, -1000) << c.what;
    }
    unguardAppContainer(h);
    counted_free(h);
  }
  // 16 bits of a 32-bit item; a null handle is "No data".
  TW_HANDLE h = counted_allocate(6);
  // The 32-bit item 0x00010002 read as 16 bits gives its low half, 2.
  memcpy(h, cat({le16(TWTY_UINT16), le32(0x00010002)}).data(), 6);
  TW_CAPABILITY record{1, TWON_ONEVALUE, h};
  EXPECT_EQ(Capability::fromRecord(record).currentItem<TW_UINT16>(), 2);
  counted_free(h);
  TW_CAPABILITY empty{1, TWON_ONEVALUE, nullptr};
  EXPECT_THROW(Capability::fromRecord(empty).currentItem<TW_UINT16>(), DataException);
  // Container type 0 wins over the null handle: the error is ContainerException here, but
  // DataException when the type is a valid one-value.
  TW_CAPABILITY none{1, 0, nullptr};
  EXPECT_THROW(Capability::fromRecord(none).currentItem<TW_UINT16>(), ContainerException);
}

TEST_F(Containers, TheApplicationsContainerIsNeverFreedATemporaryAlwaysIs) {
  TW_HANDLE app = counted_allocate(6);
  TW_CAPABILITY record{0x0101, TWON_ONEVALUE, app};
  guardAppContainer(app);
  {
    Capability answer = Capability::createOneValue<TW_UINT16>(0x0101, 2);
    Capability dropped = Capability::createOneValue<TW_UINT16>(0x0101, 3);  // made and dropped by a handler
    // Hands the answer's container over to the record. When the scope ends, dropped releases its
    // own block, which leaves two live blocks: the application's and the answer.
    Capability::moveAssign(Capability::fromRecord(record), answer);
  }
  EXPECT_TRUE(live.count(app)) << "the application's container was freed";
  EXPECT_NE(+record.hContainer, app);
  EXPECT_EQ(live.size(), 2u) << "only the application's and the answer remain";
  unguardAppContainer(app);
  counted_free(app);
  // The record now holds the answer's container and does not free it by itself, so the test has
  // to, or TearDown would report a leak.
  counted_free(record.hContainer);

  Capability self = Capability::createOneValue<TW_INT32>(5, 1);
  TW_HANDLE kept = self.container();
  // Assigning a capability to itself must keep its container; releasing the old one first would
  // leave the object with a freed handle.
  Capability::moveAssign(self, self);
  EXPECT_EQ(self.container(), kept);
}

TEST(Fix32, RoundsHalvesAwayFromZeroAndSaturates) {
  struct row {
    float in;
    TW_INT16 whole;
    TW_UINT16 frac;
  } rows[] = {{1.5f, 1, 32768}, {-1.5f, -2, 32768}, {0.1f, 0, 6554}, {-0.1f, -1, 58982},
              {29.7f, 29, 45875}, {0.0f, 0, 0}, {40000.0f, -32768, 0}, {-40000.0f, -32768, 0}};
  for (const row& r : rows) {
    const Fix32 f(r.in);
    EXPECT_EQ(f.whole(), r.whole) << r.in;
    EXPECT_EQ(f.frac(), r.frac) << r.in;
  }
  EXPECT_EQ(static_cast<float>(Fix32(-2, 32768)), -1.5f);
}

TEST(Str255, CutsAtACharacterBoundaryAndAlwaysEnds) {
  Str255 s;
  utf8ToStr255(s, std::string(300, 'a'));
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(s.data()[255], '\0');
  // A three-byte character across byte 255 is left out whole.
  utf8ToStr255(s, std::string(253, 'a') + "\xE4\xB8\xAD" + "b");
  // 253 + 3 bytes would need 256, so the character is dropped whole, and the b after it is not
  // moved up into the gap.
  EXPECT_EQ(s.str(), std::string(253, 'a'));
  // 252 + 3 bytes fill the 255 exactly, so the character stays and only the b is cut.
  utf8ToStr255(s, std::string(252, 'a') + "\xE4\xB8\xAD" + "b");
  EXPECT_EQ(s.str(), std::string(252, 'a') + "\xE4\xB8\xAD");
  utf8ToStr255(s, "");
  EXPECT_EQ(s.size(), 0u);
  // A raw field with no terminator in its 256 bytes still gives a text of 255, as the last byte is
  // kept for the end.
  char field[256];
  memset(field, 'x', sizeof(field));
  EXPECT_EQ(Str255::fromRaw(field).size(), 255u);
}

}  // namespace
