// recorder.ds: a data source that writes every triplet it receives into the
// file named by $KX_RECORDER_LOG and, on a custom triplet, sends a
// notification from a thread of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <twain/twain_types.h>

using namespace Twpp;

namespace {

// The custom triplet that asks for a notification: DG_CONTROL, this DAT, the
// message to send.
constexpr TW_UINT16 dat_send_notification = 0x8001;

DSMENTRYPROC manager = nullptr;
TW_IDENTITY own{};
TW_IDENTITY app{};

void record(const TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
  const char* path = getenv("KX_RECORDER_LOG");
  if (!path) return;
  if (FILE* f = fopen(path, "ae")) {
    fprintf(f, "%u %x %x %x\n", origin ? origin->Id : 0, dg, dat, msg);
    fclose(f);
  }
}

TW_UINT16 answer(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_GET) {
    auto* id = static_cast<TW_IDENTITY*>(data);
    const TW_UINT32 keep = id->Id;
    *id = TW_IDENTITY{};
    id->Id = keep;
    id->ProtocolMajor = 2;
    id->SupportedGroups = DF_DS2 | DG_CONTROL | DG_IMAGE;
    strcpy(id->Manufacturer, "Test");
    strcpy(id->ProductName, "Recorder");
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT && msg == MSG_SET) {
    manager = static_cast<TW_ENTRYPOINT*>(data)->DSM_Entry;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_OPENDS) {
    if (!manager) return TWRC_FAILURE;
    own = *static_cast<TW_IDENTITY*>(data);
    app = *origin;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
    manager = nullptr;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == dat_send_notification) {
    TW_UINT16 rc = TWRC_FAILURE;
    std::thread sender([&] { rc = manager(&own, &app, DG_CONTROL, DAT_NULL, msg, nullptr); });
    sender.join();
    return rc;
  }
  if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) return TWRC_NOTDSEVENT;
  return TWRC_SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg,
                                                                     TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  record(origin, dg, dat, msg);
  return answer(origin, dg, dat, msg, data);
}
