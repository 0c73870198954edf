// The close decision and the cache folder's removal rule.
#include "mainwindow/close_decision.h"

// The first condition that holds decides, so a close refused or met by a scan never reaches a
// question; the folder check compares only the path's ending.
CloseStep closeStep(bool canClose, bool scanning, bool askOnClose, bool unsaved) {
  if (!canClose) return CloseStep::Refuse;
  if (scanning) return CloseStep::WarnScanning;
  if (!askOnClose) return CloseStep::Close;
  return unsaved ? CloseStep::AskUnsaved : CloseStep::AskSure;
}

bool isRemovableCacheFolder(const QString& path) {
  return path.endsWith(QLatin1String("Cache/")) || path.endsWith(QLatin1String("Cache\\"));
}
