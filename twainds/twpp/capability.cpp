// Container sizes, allocation, locking and the move of a capability.
#include "capability.h"

namespace Twpp {

// Gives the byte sizes of TWAIN item types and manages a capability's container: allocating it,
// locking it as an expected type, finding its current item and moving it between objects. Unknown
// types, missing containers and mismatched layouts end in exceptions, so callers get no partial
// result.
TW_UINT32 typeSize(TW_UINT16 type) {
  switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
      return 4;
    case TWTY_FRAME:
      return 16;
    case TWTY_STR32:
      return 34;
    case TWTY_STR64:
      return 66;
    case TWTY_STR128:
      return 130;
    case TWTY_STR255:
      return 256;
    case TWTY_HANDLE:
      return 8;
    default:
      throw TypeException();
  }
}

Capability::Capability(TW_UINT16 id, TW_UINT16 conType, TW_UINT32 size) : m_cap(id), m_conType(conType) {
  m_container = allocate(size);
  if (!m_container) throw std::bad_alloc();
}

HandleLock Capability::lockAs(TW_UINT16 conType) const {
  if (!m_container) throw DataException();
  if (m_conType != conType) throw ContainerException();
  return HandleLock(m_container, lock(m_container));
}

const unsigned char* Capability::itemAddress(const unsigned char* base, size_t size, TW_UINT32 width,
                                             bool rangeAllowed) const {
  // Every offset is read within the block: a container shorter than what it
  // claims is refused, whatever its count or index says.
  const auto within = [size](uint64_t end) {
    if (end > size) throw ContainerException();
  };
  switch (m_conType) {
    case TWON_ONEVALUE:
      within(2 + uint64_t{width});
      return base + 2;
    case TWON_RANGE:
      if (!rangeAllowed) break;
      // The current value follows the 2-byte item type and four 4-byte fields: 2 + 4 * 4 = 18.
      within(18 + uint64_t{width});
      return base + 18;
    case TWON_ENUMERATION: {
      within(14);
      TW_UINT32 count, index;
      memcpy(&count, base + 2, 4);
      memcpy(&index, base + 6, 4);
      // Also refuses an empty enumeration, as index 0 is not below count 0.
      if (index >= count) throw ContainerException();
      // Multiplied in 64 bits: a count of 0x40000001 with width 4 would wrap to 4 in 32 bits and
      // pass.
      within(14 + uint64_t{count} * width);
      return base + 14 + static_cast<size_t>(index) * width;
    }
  }
  throw ContainerException();
}

Capability& Capability::moveAssign(Capability& target, Capability& source) {
  target.m_cap = source.m_cap;
  target.m_conType = source.m_conType;
  // A self-move would otherwise release the container it keeps.
  if (&target != &source) {
    releaseContainer(target.m_container);
    target.m_container = source.m_container;
    source.m_container = nullptr;
  }
  return target;
}

}  // namespace Twpp
