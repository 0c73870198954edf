// Tests of the close decision and the cache folder's removal rule, as tables.
#include <gtest/gtest.h>

#include "mainwindow/close_decision.h"

namespace {

// Checks both functions of the close decision as plain calls, with no window or folder involved.
// The step is compared over a table of the four inputs, and the folder rule over sample paths that
// are only read as text.
TEST(CloseDecision, FollowsTheWindowsState) {
  const struct {
    bool canClose, scanning, askOnClose, unsaved;
    // The second row also sets scanning and unsaved, yet expects Refuse, which pins the order of
    // the conditions.
    CloseStep step;
  } rows[] = {
      {false, false, true, false, CloseStep::Refuse},
      {false, true, true, true, CloseStep::Refuse},
      {true, true, true, false, CloseStep::WarnScanning},
      {true, true, false, true, CloseStep::WarnScanning},
      {true, false, true, true, CloseStep::AskUnsaved},
      {true, false, true, false, CloseStep::AskSure},
      {true, false, false, true, CloseStep::Close},
      {true, false, false, false, CloseStep::Close},
  };
  for (const auto& row : rows) {
    // Prints the four inputs as digits, so a failure names its row: 1101 is the fourth.
    SCOPED_TRACE(testing::Message() << row.canClose << row.scanning << row.askOnClose << row.unsaved);
    EXPECT_EQ(closeStep(row.canClose, row.scanning, row.askOnClose, row.unsaved), row.step);
  }
}

TEST(CloseDecision, OnlyAFolderNamedCacheIsRemoved) {
  EXPECT_TRUE(isRemovableCacheFolder("/home/u/Documents/DornellScan2/Cache/"));
  EXPECT_TRUE(isRemovableCacheFolder("C:\\Users\\u\\Cache\\"));
  EXPECT_TRUE(isRemovableCacheFolder("/data/MyCache/"));
  EXPECT_FALSE(isRemovableCacheFolder("/data/cache/"));
  // Without the closing separator the ending does not match.
  EXPECT_FALSE(isRemovableCacheFolder("/data/Cache"));
  EXPECT_FALSE(isRemovableCacheFolder("/data/scans/"));
}

}  // namespace
