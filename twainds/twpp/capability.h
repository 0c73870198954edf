// Capability containers: the TW_CAPABILITY record that owns its container,
// the creators, the current-item readers, the lock operations and the move.
#pragma once

#include <cstring>
#include <new>
#include <vector>

#include <twain/twain_types.h>

#include "exceptions.h"
#include "memory.h"
#include "values.h"

namespace Twpp {

// Size in bytes of an item type; TypeException for a type without one.
TW_UINT32 typeSize(TW_UINT16 type);

// The TWTY code of a C++ item type.
template <typename T> struct ItemTypeOf;
// The primary template is only declared, so an item type without a specialization here fails to
// compile instead of writing a wrong type code into a container.
template <> struct ItemTypeOf<TW_INT8> { static constexpr TW_UINT16 value = TWTY_INT8; };
template <> struct ItemTypeOf<TW_INT16> { static constexpr TW_UINT16 value = TWTY_INT16; };
template <> struct ItemTypeOf<TW_INT32> { static constexpr TW_UINT16 value = TWTY_INT32; };
template <> struct ItemTypeOf<TW_UINT8> { static constexpr TW_UINT16 value = TWTY_UINT8; };
template <> struct ItemTypeOf<TW_UINT16> { static constexpr TW_UINT16 value = TWTY_UINT16; };
template <> struct ItemTypeOf<TW_UINT32> { static constexpr TW_UINT16 value = TWTY_UINT32; };
template <> struct ItemTypeOf<Bool> { static constexpr TW_UINT16 value = TWTY_BOOL; };
template <> struct ItemTypeOf<Fix32> { static constexpr TW_UINT16 value = TWTY_FIX32; };
template <> struct ItemTypeOf<Str255> { static constexpr TW_UINT16 value = TWTY_STR255; };

// One lock on a container, given back when the record goes.
class HandleLock {
 public:
  // Takes over a lock already made: data is what lock(handle) returned, possibly null.
  HandleLock(TW_HANDLE handle, void* data) : m_handle(handle), m_data(data) {}
  // The source forgets its handle, so the lock is given back once, by the new record.
  HandleLock(HandleLock&& o) noexcept : m_handle(o.m_handle), m_data(o.m_data) { o.m_handle = nullptr; }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;
  HandleLock& operator=(HandleLock&&) = delete;
  ~HandleLock() { unlock(); }
  // Clearing the handle makes a second call, or the destructor after an early unlock, do nothing.
  // Pointers taken from as() must not be used after this.
  void unlock() {
    if (m_handle) Twpp::unlock(m_handle);
    m_handle = nullptr;
  }
  // No check of type or null here: a failed lock comes out as a null R*, which currentItem relies
  // on.
  template <typename R> R* as() const { return static_cast<R*>(m_data); }

 private:
  TW_HANDLE m_handle;
  void* m_data;
};

#pragma pack(push, 2)
// Laid out as TW_CAPABILITY, so the application's record is used in place.
class Capability {
 public:
  Capability() : m_cap(0), m_conType(0), m_container(nullptr) {}
  // Nulling the source leaves one owner; otherwise both destructors would release the same
  // container.
  Capability(Capability&& o) noexcept : m_cap(o.m_cap), m_conType(o.m_conType), m_container(o.m_container) {
    o.m_container = nullptr;
  }
  Capability(const Capability&) = delete;
  Capability& operator=(const Capability&) = delete;
  Capability& operator=(Capability&&) = delete;
  // Null and guarded handles are skipped by releaseContainer, so a record holding the
  // application's container during a triplet does not free it.
  ~Capability() { releaseContainer(m_container); }

  // No copy is made: a change through the reference lands directly in the application's record,
  // and ownership of the container does not move.
  static Capability& fromRecord(TW_CAPABILITY& record) { return *reinterpret_cast<Capability*>(&record); }

  TW_UINT16 id() const { return m_cap; }
  TW_UINT16 type() const { return m_conType; }
  TW_HANDLE container() const { return m_container; }
  void setId(TW_UINT16 id) { m_cap = id; }

  template <typename T> static Capability createOneValue(TW_UINT16 id, T value);
  template <typename T>
  static Capability createEnumeration(TW_UINT16 id, const std::vector<T>& items, TW_UINT32 current,
                                      TW_UINT32 def);
  template <typename T> static Capability createRange(TW_UINT16 id, T min, T max, T step, T current, T def);
  template <typename T> static Capability createArray(TW_UINT16 id, TW_UINT32 count);

  // The current value as the application sent it. rangeAllowed false
  // refuses a TW_RANGE. An enumeration index beyond its items is refused.
  template <typename T> T currentItem(bool rangeAllowed = true) const;

  HandleLock lockOneValue() const { return lockAs(TWON_ONEVALUE); }
  HandleLock lockEnumeration() const { return lockAs(TWON_ENUMERATION); }
  HandleLock lockRange() const { return lockAs(TWON_RANGE); }
  HandleLock lockArray() const { return lockAs(TWON_ARRAY); }

  static Capability& moveAssign(Capability& target, Capability& source);

 private:
  Capability(TW_UINT16 id, TW_UINT16 conType, TW_UINT32 size);
  HandleLock lockAs(TW_UINT16 conType) const;
  // The item's address in a block of size bytes.
  const unsigned char* itemAddress(const unsigned char* base, size_t size, TW_UINT32 width, bool rangeAllowed) const;

  // These three fields are the record itself. Another field, a virtual function or a new order
  // would break fromRecord. With 8-byte handles the 2-byte packing puts m_container at offset 4,
  // for 12 bytes in all.
  TW_UINT16 m_cap;
  TW_UINT16 m_conType;
  TW_HANDLE m_container;
};
#pragma pack(pop)
// Compares the sizes only; the order of the fields has to be kept by hand.
static_assert(sizeof(Capability) == sizeof(TW_CAPABILITY));

namespace detail {
// Bytes of one item as a container holds it.
template <typename T> void writeItem(unsigned char* at, const T& value) { memcpy(at, &value, sizeof(T)); }
// A TW_ONEVALUE widens items narrower than 32 bits.
template <typename T> TW_UINT32 widened(const T& value) {
  if constexpr (std::is_same_v<T, Bool>) {
    return value ? 1u : 0u;
  } else if constexpr (std::is_same_v<T, Fix32>) {
    TW_UINT32 item;
    // Copies the bits, since a numeric conversion would lose the fraction.
    memcpy(&item, &value, 4);
    return item;
  } else {
    // Going through TW_INT32 extends the sign: a TW_INT16 of -1 becomes 0xFFFFFFFF.
    return static_cast<TW_UINT32>(static_cast<TW_INT32>(value));
  }
}
// Unsigned items are filled with zeros: 0xFFFF becomes 0x0000FFFF.
template <> inline TW_UINT32 widened<TW_UINT16>(const TW_UINT16& value) { return value; }
template <> inline TW_UINT32 widened<TW_UINT8>(const TW_UINT8& value) { return value; }
template <> inline TW_UINT32 widened<TW_UINT32>(const TW_UINT32& value) { return value; }
}  // namespace detail

template <typename T> Capability Capability::createOneValue(TW_UINT16 id, T value) {
  constexpr bool text = std::is_same_v<T, Str255>;
  // Two bytes of type code, then the item: 2 + 4 = 6 for numbers, 2 + 256 = 258 for a Str255.
  Capability cap(id, TWON_ONEVALUE, text ? 258 : 6);
  HandleLock l(cap.m_container, lock(cap.m_container));
  auto* p = l.as<unsigned char>();
  const TW_UINT16 type = ItemTypeOf<T>::value;
  memcpy(p, &type, 2);
  if constexpr (text) {
    memcpy(p + 2, value.data(), 256);
  } else {
    const TW_UINT32 item = detail::widened(value);
    // The item starts at offset 2, which is not aligned for 32 bits, hence memcpy instead of a
    // typed store.
    memcpy(p + 2, &item, 4);
  }
  // The lock holds its own copy of the handle, so it still unlocks the right block after cap has
  // become the return value.
  return cap;
}

template <typename T>
Capability Capability::createEnumeration(TW_UINT16 id, const std::vector<T>& items, TW_UINT32 current,
                                         TW_UINT32 def) {
  const TW_UINT32 n = static_cast<TW_UINT32>(items.size());
  // The header is 14 bytes: the type code (2), then count, current index and default index (4
  // each). Three TW_UINT16 items make 14 + 3 * 2 = 20 bytes.
  Capability cap(id, TWON_ENUMERATION, 14 + n * static_cast<TW_UINT32>(sizeof(T)));
  HandleLock l(cap.m_container, lock(cap.m_container));
  auto* p = l.as<unsigned char>();
  const TW_UINT16 type = ItemTypeOf<T>::value;
  memcpy(p, &type, 2);
  memcpy(p + 2, &n, 4);
  // current and def are positions in items, not values, and are stored as given.
  memcpy(p + 6, &current, 4);
  memcpy(p + 10, &def, 4);
  // Items are packed at their own width; the widening of createOneValue does not apply here.
  for (TW_UINT32 i = 0; i < n; ++i) detail::writeItem(p + 14 + i * sizeof(T), items[i]);
  return cap;
}

template <typename T> Capability Capability::createRange(TW_UINT16 id, T min, T max, T step, T current, T def) {
  // The five values sit at fixed 4-byte steps after the type code, 2 + 5 * 4 = 22 bytes, and are
  // written without widening.
  static_assert(sizeof(T) == 4, "ranges hold 32-bit items");
  Capability cap(id, TWON_RANGE, 22);
  HandleLock l(cap.m_container, lock(cap.m_container));
  auto* p = l.as<unsigned char>();
  const TW_UINT16 type = ItemTypeOf<T>::value;
  memcpy(p, &type, 2);
  detail::writeItem(p + 2, min);
  detail::writeItem(p + 6, max);
  detail::writeItem(p + 10, step);
  // The default comes before the current value in the container, the reverse of the parameter
  // order.
  detail::writeItem(p + 14, def);
  detail::writeItem(p + 18, current);
  return cap;
}

template <typename T> Capability Capability::createArray(TW_UINT16 id, TW_UINT32 count) {
  // TW_UINT16 is the one T told apart; any other T gives an array of TWTY_STR32.
  constexpr TW_UINT16 type = std::is_same_v<T, TW_UINT16> ? TWTY_UINT16 : TWTY_STR32;
  // Three TW_UINT16 items take 6 + 3 * 2 = 12 bytes. Only the type code and count are written
  // below; the caller fills the items, for instance through lockArray.
  const TW_UINT32 size = 6 + count * typeSize(type);
  Capability cap(id, TWON_ARRAY, size);
  HandleLock l(cap.m_container, lock(cap.m_container));
  auto* p = l.as<unsigned char>();
  memcpy(p, &type, 2);
  memcpy(p + 2, &count, 4);
  return cap;
}

template <typename T> T Capability::currentItem(bool rangeAllowed) const {
  constexpr bool text = std::is_same_v<T, Str255>;
  constexpr bool flag = std::is_same_v<T, Bool>;
  // Text and flags have no range form, so a TW_RANGE is refused for them even when rangeAllowed is
  // true.
  const bool range = rangeAllowed && !text && !flag;
  // The container type is checked before the handle, so a wrong type with a null handle reports
  // ContainerException, not DataException.
  if (m_conType != TWON_ONEVALUE && m_conType != TWON_ENUMERATION && !(range && m_conType == TWON_RANGE))
    throw ContainerException();
  if (!m_container) throw DataException();
  HandleLock l(m_container, lock(m_container));
  const auto* p = l.as<unsigned char>();
  if (!p) throw DataException();
  // The block size lets the item be checked against the memory really there. For a block of
  // foreign memory functions it is SIZE_MAX, so the size sets no limit.
  const unsigned char* at = itemAddress(p, blockSize(m_container), sizeof(T), range);
  if constexpr (text) {
    return Str255::fromRaw(at);
  } else if constexpr (flag) {
    TW_BOOL raw;
    memcpy(&raw, at, 2);
    return Bool::fromRaw(raw);
  } else {
    T value;
    // Takes just the item's own width. In a TW_ONEVALUE that is the low part of the widened value
    // on a little-endian machine: 0x0000FFFF reads back as 0xFFFF for TW_UINT16.
    memcpy(&value, at, sizeof(T));
    return value;
  }
}

}  // namespace Twpp
