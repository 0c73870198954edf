// The page folders of the driver objects: one per process in the layer's
// "imgs" folder, named after the process id. Its owner holds a lock on the
// file ".owner" inside it for the life of the process, so a folder is
// abandoned exactly when its lock can be taken: that holds for processes in
// other pid namespaces too, where a process id says nothing.
//
// Threads: both functions may be called from any thread; the process's
// claimed folders are kept under one lock.
#pragma once

#include <string>

// This process's page folder in `imgs` (ending with '/'), claimed at the
// first call and kept until the process ends; empty when none can be made.
// Files an ended process left in a folder it takes over are removed.
std::string claim_page_folder(const std::string& imgs);

// Removes, with their files, the folders in `imgs` whose owner's lock can be
// taken. Folders without a lock file, or not of this user, are left alone.
void remove_abandoned_page_folders(const std::string& imgs);
