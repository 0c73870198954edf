// The capability tables: handler lookup, QUERYSUPPORT, RESETALL and CAP_SUPPORTEDCAPS.
#include <algorithm>
#include <vector>

#include "twpp/log_sink.h"
#include "velkora_ds.h"

using namespace Twpp;

namespace {
// The device-maintenance capabilities: a reset of all defaults must not clear
// the roller counter or the logs.
bool keptByResetAll(TW_UINT16 id) { return id == 0x9902 || id == 0x9903 || id == 0x9904; }
}  // namespace

// Fills two tables under one id: m_query holds what QUERYSUPPORT reports, m_caps holds the code
// that runs. Nothing compares the two, so the flags have to be kept in step with the handler by
// hand. Adding an id again replaces both entries.
void velkora_ds::addCap(TW_UINT16 id, TW_INT32 msgSupport, CapHandler handler) {
  m_query[id] = msgSupport;
  m_caps[id] = std::move(handler);
}

Result velkora_ds::callCapHandler(Msg msg, Capability& cap) {
  auto it = m_caps.find(cap.id());
  if (it == m_caps.end()) return failure(TWCC_CAPUNSUPPORTED);
  return it->second(msg, cap);
}

Result velkora_ds::capabilityGet(const TW_IDENTITY&, Capability& cap) { return callCapHandler(MSG_GET, cap); }
Result velkora_ds::capabilityGetCurrent(const TW_IDENTITY&, Capability& cap) {
  return callCapHandler(MSG_GETCURRENT, cap);
}
Result velkora_ds::capabilityGetDefault(const TW_IDENTITY&, Capability& cap) {
  return callCapHandler(MSG_GETDEFAULT, cap);
}
Result velkora_ds::capabilitySet(const TW_IDENTITY&, Capability& cap) { return callCapHandler(MSG_SET, cap); }
Result velkora_ds::capabilityReset(const TW_IDENTITY&, Capability& cap) { return callCapHandler(MSG_RESET, cap); }

// An id that is not in m_query is answered with support 0 and success, not with a failure, so an
// application can probe for any capability.
Result velkora_ds::capabilityQuerySupport(const TW_IDENTITY&, Capability& cap) {
  auto it = m_query.find(cap.id());
  const TW_INT32 support = it == m_query.end() ? 0 : it->second;
  Capability answer = Capability::createOneValue<TW_INT32>(cap.id(), support);
  Capability::moveAssign(cap, answer);
  return success();
}

// Walks m_query for entries flagged TWQC_RESET and sends each handler MSG_RESET. The results are
// dropped and CapabilityException is swallowed, so one capability that refuses does not stop the
// rest.
Result velkora_ds::capabilityResetAll(const TW_IDENTITY&) {
  for (const auto& entry : m_query) {
    if (!(entry.second & TWQC_RESET) || keptByResetAll(entry.first)) continue;
    auto handler = m_caps.find(entry.first);
    if (handler == m_caps.end()) continue;
    // The record starts without a container, so a handler must not need an input value on
    // MSG_RESET.
    TW_CAPABILITY record{entry.first, TWON_DONTCARE16, nullptr};
    Capability& cap = Capability::fromRecord(record);
    try {
      handler->second(MSG_RESET, cap);
    } catch (const CapabilityException&) {
    }
    // Some handlers answer a reset with a value, as memberFlag does. Nobody reads that container
    // here, so it is released on each pass, also after an exception.
    releaseContainer(record.hContainer);
  }
  return success();
}

CapHandler supportedCapsHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(CAP_SUPPORTEDCAPS, msg);
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT) return failure(TWCC_CAPBADOPERATION);
    std::vector<TW_UINT16> ids;
    for (const auto& entry : ds->m_caps) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    Capability answer = Capability::createArray<TW_UINT16>(CAP_SUPPORTEDCAPS, static_cast<TW_UINT32>(ids.size()));
    {
      // The items of a packed TW_ARRAY start after a 2-byte item type and a 4-byte count, hence
      // offset 6. Three ids take 6 bytes from there. The block ends the lock's scope before the
      // answer is moved out.
      HandleLock l = answer.lockArray();
      memcpy(l.as<unsigned char>() + 6, ids.data(), ids.size() * 2);
    }
    Capability::moveAssign(cap, answer);
    return success();
  };
}
