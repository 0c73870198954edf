// The main window's command-state rule.
#include "mainwindow/command_states.h"

// Turns one snapshot of the window into a flat list of names with their on or off value, touching
// no widget. The fields are copied into short names, joined into a few shared conditions, and then
// each call of set adds the names that follow one condition. The result depends on the argument
// alone.
std::vector<CommandState> commandStates(const WindowState& s) {
  const bool S = s.scanning;
  const int N = s.thumbCount, K = s.currentIndex, P = s.pageCount, G = s.currentPage;
  const bool I = s.imageShown, L = s.anySelected, A = s.admin, D = s.sourceOpen;
  // N must be tested here: with an empty strip and K -1, "K != 0" in the act_first rule would hold
  // by itself.
  const bool haveList = N > 0 && !S;
  // G is left to the single commands: with P 3 and G 2, previous and first page are on, next and
  // last page off.
  const bool page = K != -1 && P > 0 && !S;
  // S plays no part, so what rests on this alone stays on during a scan.
  const bool singlePage = P == 1 && I;
  const bool scan = D && !S;

  std::vector<CommandState> states;
  // Appends without looking for an earlier entry, so a name passed twice would be listed twice.
  auto set = [&states](std::initializer_list<const char*> names, bool on) {
    for (const char* name : names) states.push_back({QString::fromLatin1(name), on});
  };
  set({"act_open", "act_insert", "menu_scan", "m_acquireIntoCfg", "thumbDrops"}, !S);
  set({"act_save"}, I && K != -1 && P == 1 && !S);
  set({"act_saveAs"}, I);
  set({"act_Export", "act_closeAll", "act_sortPages", "act_multiRotate"}, haveList);
  set({"act_deleteFile", "act_closeFile", "act_moveTo"}, L && !S);
  set({"act_imageInfo"}, K != -1 && !S);
  set({"menu_multiPages"}, P >= 2 && !S);
  set({"act_previous"}, haveList && (K == -1 || K > 0));
  set({"act_next"}, haveList && (K == -1 || K < N - 1));
  set({"act_first"}, haveList && K != 0);
  set({"act_last"}, haveList && K + 1 != N);
  set({"act_openPageNum"}, N >= 2 && !S);
  set({"act_previousPage"}, page && G > 0);
  set({"act_nextPage"}, page && G != -1 && G < P - 1);
  set({"act_firstPage"}, page && G != 0);
  set({"act_lastPage"}, page && G + 1 != P);
  set({"m_pageEdit"}, K != -1 && P >= 2 && G != -1 && !S);
  set({"act_fullscreen"}, haveList && K != -1 && G != -1);
  set({"act_zoomIn", "act_zoomOut", "act_fitWindowSize", "act_fitWindowWidth", "act_realSize",
       "menu_Auto_Image_Size"},
      I);
  set({"act_imageEdit", "act_90Left", "act_90Right", "act_180", "act_autoCrop"}, singlePage);
  set({"act_adjust"}, singlePage && !s.sideBarPreview);
  set({"menu_Rotate"}, (N > 0 || I) && !S);
  set({"m_sideBar", "m_pbtn_push"}, singlePage);
  set({"act_signIn"}, !A);
  set({"act_passwordChange", "act_signOut", "act_log", "act_clrCache", "act_consume"}, A);
  set({"act_acquire", "act_acquireSingle", "act_acquireInto", "act_acquireInto2",
       "act_scannerSettings", "act_insertFromScanner"},
      scan);
  set({"act_device_log"}, A && scan);
  set({"act_driver_log"}, A && D);
  set({"act_exit", "act_toolBar", "act_statusBar", "act_thumbnailBar", "act_colorInfo", "act_help",
       "act_about", "act_selectDevice", "act_autoSave", "act_thumbGrid", "act_simpCN", "act_English",
       "act_clearRoller", "actionact_update", "act_feedback", "act_enhanceText"},
      true);
  return states;
}
