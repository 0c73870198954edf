// The answer of every source operation: a status for DAT_STATUS and a return code.
#pragma once

#include <twain/twain_types.h>

namespace Twpp {

typedef TW_UINT16 Msg;

struct Result {
  TW_STATUS status{TWCC_SUCCESS, 0};
  TW_UINT16 rc = TWRC_SUCCESS;

  Result() = default;
  Result(TW_UINT16 returnCode, TW_UINT16 condition) : status{condition, 0}, rc(returnCode) {}
  TW_UINT16 condition() const { return status.ConditionCode; }
};

inline Result success() { return Result(TWRC_SUCCESS, TWCC_SUCCESS); }
inline Result failure(TW_UINT16 condition) { return Result(TWRC_FAILURE, condition); }
inline Result seqError() { return failure(TWCC_SEQERROR); }
inline Result badValue() { return failure(TWCC_BADVALUE); }
inline Result badProtocol() { return failure(TWCC_BADPROTOCOL); }

// TWAIN states of an instance as the source sees them.
enum State : TW_UINT16 { Closed = 3, Open = 4, Enabled = 5, XferReady = 6, Xferring = 7 };

}  // namespace Twpp
