// The identity the source reports to the manager and applications.
#pragma once

#include <twain/twain_types.h>

namespace Twpp {

// Fills record with the source's identity; keepId keeps the Id the caller put there.
void sourceIdentity(TW_IDENTITY& record, bool keepId);

}  // namespace Twpp
