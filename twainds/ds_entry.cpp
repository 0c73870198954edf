// DS_Entry, the data source's one export.
#include "velkora_ds.h"

// Passes the call unchanged to velkora_ds::staticEntry and returns its code; C linkage and default
// visibility let dlsym find the plain name.
extern "C" __attribute__((visibility("default"))) Twpp::TW_UINT16 DS_Entry(Twpp::TW_IDENTITY* origin,
                                                                           Twpp::TW_UINT32 dg, Twpp::TW_UINT16 dat,
                                                                           Twpp::TW_UINT16 msg, Twpp::TW_MEMREF data) {
  return velkora_ds::staticEntry(origin, dg, dat, msg, data);
}
