// Small helpers shared by the capability handlers.
#pragma once

#include "twpp/capability.h"
#include "twpp/result.h"

namespace caps {

// Moves answer into the application's record: success.
inline Twpp::Result reply(Twpp::Capability& cap, Twpp::Capability answer) {
  Twpp::Capability::moveAssign(cap, answer);
  return Twpp::success();
}

inline Twpp::Result badOperation() { return Twpp::failure(Twpp::TWCC_CAPBADOPERATION); }

}  // namespace caps
