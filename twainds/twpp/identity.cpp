// The source's identity: version 4.51, TWAIN 2.3, DF_DS2 with image and control.
#include "identity.h"

#include <cstring>

namespace Twpp {

void sourceIdentity(TW_IDENTITY& record, bool keepId) {
  // Read first, because the assignment at the end replaces the whole record, Id included.
  const TW_UINT32 id = keepId ? record.Id : 0;
  // Zero-filled, so fields not set below and the tails of the strings carry no leftover bytes to
  // the caller.
  TW_IDENTITY identity{};
  identity.Id = id;
  identity.Version.MajorNum = 4;
  identity.Version.MinorNum = 51;
  identity.Version.Language = TWLG_ENGLISH;
  identity.Version.Country = TWCY_CHINA;
  strcpy(identity.Version.Info, "v4.51.20100.23249");
  identity.ProtocolMajor = 2;
  identity.ProtocolMinor = 3;
  identity.SupportedGroups = DF_DS2 | DG_IMAGE | DG_CONTROL;
  strcpy(identity.Manufacturer, "DORNELL");
  strcpy(identity.ProductFamily, "Lumbra Series");
  strcpy(identity.ProductName, "Dornell Kelpa Scanner");
  record = identity;
}

}  // namespace Twpp
