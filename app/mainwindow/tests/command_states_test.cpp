// The command-state rule against the state table written out again, row by row, over edge and random states.
#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <map>
#include <random>

#include "mainwindow/command_states.h"
#include "qt_printers.h"

namespace {

// Compares commandStates with a second statement of the same table, so a slip in one of them shows
// up as a mismatch. The oracle holds the rows, asMap turns the list under test into a lookup by
// name, and expectRule checks one state against the rows. One test walks edge values, one draws
// random states, and the last spells out two states by hand. A command added to the rule needs an
// oracle row too, because the number of names is compared.
struct Row {
  QStringList names;
  // The letters are those of WindowState's field comments. The order matters: expectRule passes
  // the fields by position, and bool and int convert into each other silently, so a swapped pair
  // would still compile.
  std::function<bool(bool S, int N, int K, int P, int G, bool I, bool L, bool A, bool D, bool V)> on;
};

// The table as the window's command-state rule states it, one row per line.
const std::vector<Row>& oracle() {
  // Built on the first call and kept, since expectRule asks for the rows again for each state.
  static const std::vector<Row> rows = {
      {{"act_open", "act_insert", "menu_scan", "m_acquireIntoCfg", "thumbDrops"},
       [](bool S, int, int, int, int, bool, bool, bool, bool, bool) { return !S; }},
      {{"act_save"},
       [](bool S, int, int K, int P, int, bool I, bool, bool, bool, bool) { return I && K != -1 && P == 1 && !S; }},
      {{"act_saveAs"}, [](bool, int, int, int, int, bool I, bool, bool, bool, bool) { return I; }},
      {{"act_Export", "act_closeAll", "act_sortPages", "act_multiRotate"},
       [](bool S, int N, int, int, int, bool, bool, bool, bool, bool) { return N > 0 && !S; }},
      {{"act_deleteFile", "act_closeFile", "act_moveTo"},
       [](bool S, int, int, int, int, bool, bool L, bool, bool, bool) { return L && !S; }},
      {{"act_imageInfo"}, [](bool S, int, int K, int, int, bool, bool, bool, bool, bool) { return K != -1 && !S; }},
      {{"menu_multiPages"}, [](bool S, int, int, int P, int, bool, bool, bool, bool, bool) { return P >= 2 && !S; }},
      {{"act_previous"},
       [](bool S, int N, int K, int, int, bool, bool, bool, bool, bool) { return N > 0 && (K == -1 || K > 0) && !S; }},
      {{"act_next"},
       [](bool S, int N, int K, int, int, bool, bool, bool, bool, bool) { return N > 0 && (K == -1 || K < N - 1) && !S; }},
      {{"act_first"}, [](bool S, int N, int K, int, int, bool, bool, bool, bool, bool) { return N > 0 && K != 0 && !S; }},
      {{"act_last"},
       [](bool S, int N, int K, int, int, bool, bool, bool, bool, bool) { return N > 0 && K + 1 != N && !S; }},
      {{"act_openPageNum"}, [](bool S, int N, int, int, int, bool, bool, bool, bool, bool) { return N >= 2 && !S; }},
      {{"act_previousPage"},
       [](bool S, int, int K, int P, int G, bool, bool, bool, bool, bool) { return K != -1 && P > 0 && G > 0 && !S; }},
      {{"act_nextPage"},
       [](bool S, int, int K, int P, int G, bool, bool, bool, bool, bool) {
         // G -1 has to be excluded by name, because -1 < P - 1 holds for any P above 0.
         return K != -1 && P > 0 && G != -1 && G < P - 1 && !S;
       }},
      {{"act_firstPage"},
       [](bool S, int, int K, int P, int G, bool, bool, bool, bool, bool) { return K != -1 && P > 0 && G != 0 && !S; }},
      {{"act_lastPage"},
       [](bool S, int, int K, int P, int G, bool, bool, bool, bool, bool) {
         // With G -1 and P 2 this is on, since 0 is not 2: the last page can be asked for while no
         // page is shown.
         return K != -1 && P > 0 && G + 1 != P && !S;
       }},
      {{"m_pageEdit"},
       [](bool S, int, int K, int P, int G, bool, bool, bool, bool, bool) { return K != -1 && P >= 2 && G != -1 && !S; }},
      {{"act_fullscreen"},
       [](bool S, int N, int K, int, int G, bool, bool, bool, bool, bool) { return N > 0 && K != -1 && G != -1 && !S; }},
      {{"act_zoomIn", "act_zoomOut", "act_fitWindowSize", "act_fitWindowWidth", "act_realSize", "menu_Auto_Image_Size"},
       [](bool, int, int, int, int, bool I, bool, bool, bool, bool) { return I; }},
      {{"act_imageEdit", "act_90Left", "act_90Right", "act_180", "act_autoCrop"},
       [](bool, int, int, int P, int, bool I, bool, bool, bool, bool) { return P == 1 && I; }},
      {{"act_adjust"}, [](bool, int, int, int P, int, bool I, bool, bool, bool, bool V) { return P == 1 && I && !V; }},
      {{"menu_Rotate"}, [](bool S, int N, int, int, int, bool I, bool, bool, bool, bool) { return (N > 0 || I) && !S; }},
      {{"m_sideBar", "m_pbtn_push"}, [](bool, int, int, int P, int, bool I, bool, bool, bool, bool) { return P == 1 && I; }},
      {{"act_signIn"}, [](bool, int, int, int, int, bool, bool, bool A, bool, bool) { return !A; }},
      {{"act_passwordChange", "act_signOut", "act_log", "act_clrCache", "act_consume"},
       [](bool, int, int, int, int, bool, bool, bool A, bool, bool) { return A; }},
      {{"act_acquire", "act_acquireSingle", "act_acquireInto", "act_acquireInto2", "act_scannerSettings",
        "act_insertFromScanner"},
       [](bool S, int, int, int, int, bool, bool, bool, bool D, bool) { return D && !S; }},
      {{"act_device_log"}, [](bool S, int, int, int, int, bool, bool, bool A, bool D, bool) { return A && D && !S; }},
      {{"act_driver_log"}, [](bool, int, int, int, int, bool, bool, bool A, bool D, bool) { return A && D; }},
      // Not in the table: always enabled.
      {{"act_exit", "act_toolBar", "act_statusBar", "act_thumbnailBar", "act_colorInfo", "act_help", "act_about",
        "act_selectDevice", "act_autoSave", "act_thumbGrid", "act_simpCN", "act_English", "act_clearRoller",
        "actionact_update", "act_feedback", "act_enhanceText"},
       [](bool, int, int, int, int, bool, bool, bool, bool, bool) { return true; }},
  };
  return rows;
}

// A map would silently keep one entry of a repeated name, so the repeat is reported here, before
// the list's form is lost.
std::map<QString, bool> asMap(const std::vector<CommandState>& states) {
  std::map<QString, bool> map;
  for (const CommandState& state : states) {
    // The second part of emplace's result is false when the name is already present; the first
    // value then stays in the map.
    EXPECT_TRUE(map.emplace(state.name, state.on).second) << "named twice: " << state.name.toStdString();
  }
  return map;
}

// Checks one state in both directions: each oracle name must be in the result with the right
// value, and the result must hold no further names.
void expectRule(const WindowState& s) {
  // Adds the whole state to a failure's message; without it a mismatch in a loop over hundreds of
  // states could not be traced to its input.
  SCOPED_TRACE(testing::Message() << "S=" << s.scanning << " N=" << s.thumbCount << " K=" << s.currentIndex
                                  << " P=" << s.pageCount << " G=" << s.currentPage << " I=" << s.imageShown
                                  << " L=" << s.anySelected << " A=" << s.admin << " D=" << s.sourceOpen
                                  << " V=" << s.sideBarPreview);
  const std::map<QString, bool> got = asMap(commandStates(s));
  // Counts the names of the oracle's rows, for the comparison of sizes at the end.
  size_t named = 0;
  for (const Row& row : oracle()) {
    const bool on = row.on(s.scanning, s.thumbCount, s.currentIndex, s.pageCount, s.currentPage, s.imageShown,
                           s.anySelected, s.admin, s.sourceOpen, s.sideBarPreview);
    for (const QString& name : row.names) {
      ++named;
      const auto it = got.find(name);
      // The iterator is read on the next line, so a missing name must end this function. ASSERT
      // returns from expectRule only; the calling loop goes on with its next state.
      ASSERT_NE(it, got.end()) << name.toStdString();
      EXPECT_EQ(it->second, on) << name.toStdString();
    }
  }
  // The loop finds names missing from the result; this finds the opposite, a command the rule
  // lists but the oracle does not.
  EXPECT_EQ(got.size(), named);
}

// Edge values of each term, every combination of the counters, with the flags
// walked alongside.
TEST(CommandStates, EdgeStatesFollowTheTable) {
  // The low five bits stand for I, L, A, D and V, in that order; S has its own loop.
  int flags = 0;
  // The loops give 4 x 4 x 4 x 4 x 2 = 512 states. Some, such as K 2 with N 0, point past the end
  // of the strip; the rule is a pure function, so it must agree with the table there as well.
  for (int N : {0, 1, 2, 3})
    for (int K : {-1, 0, 1, 2})
      for (int P : {0, 1, 2, 3})
        for (int G : {-1, 0, 1, 2})
          for (bool S : {false, true}) {
            WindowState s;
            s.scanning = S;
            s.thumbCount = N;
            s.currentIndex = K;
            s.pageCount = P;
            s.currentPage = G;
            s.imageShown = flags & 1;
            s.anySelected = flags & 2;
            s.admin = flags & 4;
            s.sourceOpen = flags & 8;
            s.sideBarPreview = flags & 16;
            // 7 and 32 share no factor, so the value runs through all 32 patterns before it
            // repeats: 0, 7, 14, 21, 28, 3 and so on.
            flags = (flags + 7) % 32;
            expectRule(s);
          }
}

TEST(CommandStates, RandomStatesFollowTheTable) {
  // The fixed seed gives the same states on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(60);
  // Both ends are included, so an index can be -1 for none, and it is drawn apart from its count
  // and may lie beyond it.
  std::uniform_int_distribution<int> count(0, 6), index(-1, 6), bit(0, 1);
  for (int i = 0; i < 2000; ++i) {
    WindowState s;
    s.scanning = bit(random);
    s.thumbCount = count(random);
    s.currentIndex = index(random);
    s.pageCount = count(random);
    s.currentPage = index(random);
    s.imageShown = bit(random);
    s.anySelected = bit(random);
    s.admin = bit(random);
    s.sourceOpen = bit(random);
    s.sideBarPreview = bit(random);
    expectRule(s);
  }
}

// The cases a user meets most, spelled out.
TEST(CommandStates, EmptyStripAndScanning) {
  // The defaults describe a window with nothing in it: N 0, K -1, P 0, G -1 and the flags off.
  const std::map<QString, bool> empty = asMap(commandStates(WindowState{}));
  for (const char* name : {"act_Export", "act_closeAll", "act_sortPages", "act_deleteFile", "act_closeFile",
                           "act_previous", "act_next", "act_first", "act_last", "act_openPageNum",
                           "act_previousPage", "act_nextPage", "act_firstPage", "act_lastPage", "act_fullscreen",
                           "menu_multiPages", "m_pageEdit", "act_saveAs"})
    EXPECT_FALSE(empty.at(name)) << name;
  EXPECT_TRUE(empty.at("act_open"));

  WindowState scanning;
  scanning.scanning = true;
  scanning.thumbCount = 3;
  // The last of three thumbnails, so act_previous would be on if no scan ran.
  scanning.currentIndex = 2;
  scanning.pageCount = 1;
  scanning.currentPage = 0;
  scanning.imageShown = true;
  scanning.anySelected = true;
  scanning.admin = true;
  scanning.sourceOpen = true;
  const std::map<QString, bool> during = asMap(commandStates(scanning));
  // None of these conditions contains S. The turns are on because P is 1 and an image is shown,
  // the driver log because A and D are set.
  for (const char* name : {"act_zoomIn", "act_zoomOut", "act_fitWindowSize", "act_realSize", "act_90Left",
                           "act_90Right", "act_imageEdit", "act_autoCrop", "act_driver_log", "act_saveAs"})
    EXPECT_TRUE(during.at(name)) << name;
  // With this state each of these would be on without the scan, so S alone is what turns them off.
  for (const char* name : {"menu_scan", "m_acquireIntoCfg", "act_open", "act_save", "act_closeFile", "act_previous",
                           "act_acquire", "act_device_log", "menu_Rotate", "thumbDrops"})
    EXPECT_FALSE(during.at(name)) << name;
}

}  // namespace
