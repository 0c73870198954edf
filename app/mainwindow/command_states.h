// Which of the main window's commands are enabled (or shown), as one pure function of its state.
#pragma once

#include <QString>

#include <vector>

// What the command states depend on, read from the window.
struct WindowState {
  bool scanning = false;        // S: a scan runs
  int thumbCount = 0;           // N: thumbnails in the strip
  int currentIndex = -1;        // K: the current thumbnail, -1 none
  int pageCount = 0;            // P: pages of the current file
  int currentPage = -1;         // G: the shown page, -1 none
  bool imageShown = false;      // I: the viewer shows an image
  bool anySelected = false;     // L: at least one thumbnail is selected
  bool admin = false;           // A: the administrator is signed in
  bool sourceOpen = false;      // D: a scanner source is open
  bool sideBarPreview = false;  // V: the side panel's preview is not yet accepted
};

// One command or part of the window by its object name, and whether the rule
// enables it. For "m_pageEdit", "m_sideBar" and "m_pbtn_push" it says whether
// the part is shown; for "thumbDrops" whether the strip accepts drops.
struct CommandState {
  QString name;
  bool on;
};

// The rule for every command and part of the window, each named once.
// Commands the rule does not restrict (exit, view commands, help, about,
// select device, auto save, grid, the language actions) are listed as on.
std::vector<CommandState> commandStates(const WindowState& state);

// Whether the command's work exists in this build. A command that is not
// built stays disabled whatever the rule says. The list is in
// built_commands.cpp (see app/README.md).
bool isCommandBuilt(const QString& name);
