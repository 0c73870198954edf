// What closing the main window does, from the window's state.
#pragma once

#include <QString>

enum class CloseStep {
  Refuse,          // ignored without a word (a source is being chosen)
  WarnScanning,    // "Device is Running!" and ignored
  AskUnsaved,      // the unsaved-pictures question
  AskSure,         // "Are you sure to close?"
  Close,           // no question
};

// canClose: no source is being chosen; askOnClose: the window asks before
// closing (cleared by the upgrade launcher); unsaved: a thumbnail in the
// cache folder or an edited picture.
CloseStep closeStep(bool canClose, bool scanning, bool askOnClose, bool unsaved);

// True for a cache folder the program made and may remove with its content:
// its path ends with "Cache/" or "Cache\" (case-sensitive). A folder of
// another name, chosen by the user, is never removed.
bool isRemovableCacheFolder(const QString& path);
