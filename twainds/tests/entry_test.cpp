// The entry's answers for a caller without an instance, the status kept for
// DAT_STATUS, the driver status mapping, and notifications racing the dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "twpp/memory.h"
#include "velkora_ds.h"

namespace {

using namespace Twpp;

TW_UINT16 status_now() {
  TW_STATUS s{0xFFFF, 0};
  velkora_ds::staticEntry(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &s);
  return s.ConditionCode;
}

// Runs first in this program: nothing has called the entry before.
TEST(Entry, TheFirstStatusOfTheProcessIsBummerAndEachStatusIsReadOnce) {
  EXPECT_EQ(status_now(), TWCC_BUMMER);
  EXPECT_EQ(status_now(), TWCC_SUCCESS);
  TW_IDENTITY app{};
  app.Id = 5;
  EXPECT_EQ(velkora_ds::staticEntry(&app, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(status_now(), TWCC_SEQERROR);
  EXPECT_EQ(velkora_ds::staticEntry(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_SUCCESS);
  EXPECT_EQ(velkora_ds::staticEntry(&app, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, nullptr), TWRC_FAILURE);
  EXPECT_EQ(status_now(), TWCC_BADVALUE);
  EXPECT_EQ(velkora_ds::staticEntry(&app, DG_CONTROL, 0x8000, MSG_GET, &app), TWRC_FAILURE);
  EXPECT_EQ(status_now(), TWCC_BADPROTOCOL);
}

TEST(Entry, TheIdentityProbeKeepsItsIdAndUserSelectAnswersIdZero) {
  TW_IDENTITY id{};
  id.Id = 7;
  ASSERT_EQ(velkora_ds::staticEntry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS);
  EXPECT_EQ(+id.Id, 7u);
  EXPECT_EQ(+id.Version.MajorNum, 4);
  EXPECT_EQ(+id.Version.MinorNum, 51);
  EXPECT_EQ(+id.Version.Language, TWLG_ENGLISH);
  EXPECT_EQ(+id.Version.Country, TWCY_CHINA);
  EXPECT_STREQ(id.Version.Info, "v4.51.20100.23249");
  EXPECT_EQ(+id.ProtocolMajor, 2);
  EXPECT_EQ(+id.ProtocolMinor, 3);
  EXPECT_EQ(+id.SupportedGroups, 0x40000003u);
  EXPECT_STREQ(id.Manufacturer, "DORNELL");
  EXPECT_STREQ(id.ProductFamily, "Lumbra Series");
  EXPECT_STREQ(id.ProductName, "Dornell Kelpa Scanner");
  ASSERT_EQ(velkora_ds::staticEntry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_SUCCESS);
  EXPECT_EQ(+id.Id, 0u);
}

TEST(Entry, WithoutTheManagersEntryPointAnOpenAnswersBummerAndStays) {
  TW_IDENTITY app{};
  app.Id = 9;
  TW_IDENTITY source{};
  ASSERT_EQ(entryPoints().dsmEntry, nullptr);
  EXPECT_EQ(velkora_ds::staticEntry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
  EXPECT_EQ(status_now(), TWCC_BUMMER);
  // The instance stays and answers the same until the manager's entry is known.
  EXPECT_EQ(velkora_ds::staticEntry(&app, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &source), TWRC_FAILURE);
  EXPECT_EQ(status_now(), TWCC_BUMMER);
  EXPECT_EQ(velkora_ds::sources().size(), 1u);
  velkora_ds::sources().clear();
}

// An open without the application's identity could never be reached again:
// it is refused before any instance or device is made.
TEST(Entry, AnOpenWithoutItsOriginIsRefused) {
  TW_IDENTITY source{};
  EXPECT_EQ(velkora_ds::staticEntry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
  EXPECT_EQ(status_now(), TWCC_BADVALUE);
  EXPECT_TRUE(velkora_ds::sources().empty());
}

TEST(Entry, DriverStatusesMapToConditionCodes) {
  const std::pair<int, TW_UINT16> rows[] = {
      {0, TWCC_SUCCESS},          {1, TWCC_BADPROTOCOL},     {0xDE01, TWCC_BADPROTOCOL}, {4, TWCC_BADVALUE},
      {0x100, TWCC_BADVALUE},     {6, TWCC_PAPERJAM},        {0xDE0A, TWCC_PAPERJAM},    {7, TWCC_NOMEDIA},
      {0xDE07, TWCC_NOMEDIA},     {9, TWCC_OPERATIONERROR},  {0x10D, TWCC_OPERATIONERROR}, {10, TWCC_LOWMEMORY},
      {0x102, TWCC_LOWMEMORY},    {11, TWCC_DENIED},         {0x103, TWCC_DENIED},       {0x10C, TWCC_BADCAP},
      {0x10F, TWCC_FILENOTFOUND}, {0x111, TWCC_FILEWRITEERROR}, {0x113, TWCC_MAXCONNECTIONS},
      {0xDE00, TWCC_CHECKDEVICEONLINE}, {0xDE09, TWCC_PAPERDOUBLEFEED}, {0xDE0E, TWCC_DAMAGEDCORNER},
      {0x5B00, TWCC_BUMMER}};
  for (const auto& r : rows) EXPECT_EQ(scannerStatusToCC(r.first), r.second) << std::hex << r.first;
}

// Notifications come from the driver's threads while the application's
// thread dispatches; the state moves only by the rules.
std::atomic<int> sent{0};
TW_UINT16 count_notification(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF) {
  ++sent;
  return TWRC_SUCCESS;
}

class enabled_source : public velkora_ds {
 public:
  void enable() { setState(Enabled); }
};

TEST(Entry, NotificationsFromTwoThreadsRaceNothing) {
  TW_ENTRYPOINT e{sizeof(TW_ENTRYPOINT), &count_notification, nullptr, nullptr, nullptr, nullptr};
  e.DSM_MemAllocate = entryPoints().allocate;
  e.DSM_MemFree = entryPoints().free;
  e.DSM_MemLock = entryPoints().lock;
  e.DSM_MemUnlock = entryPoints().unlock;
  setEntryPoints(e);
  for (int round = 0; round < 200; ++round) {
    enabled_source ds;
    ds.enable();
    sent = 0;
    std::thread a([&] { ds.notifyXferReady(); });
    std::thread b([&] { ds.notifyCloseCancel(); });
    const TW_UINT16 seen = ds.state();
    a.join();
    b.join();
    EXPECT_TRUE(seen == Enabled || seen == XferReady);
    // Both were sent; ready first leaves Enabled, close first then ready leaves XferReady.
    EXPECT_GE(sent.load(), 1);
    EXPECT_TRUE(ds.state() == Enabled || ds.state() == XferReady);
  }
  entryPoints().dsmEntry = nullptr;
}

}  // namespace
