// The source's switches in "debug.cfg", section "twain-app", and the host program's name.
#pragma once

#include <string>

// $LOCALAPPDATA, else the per-user data folder, + "/DornellScan/config/debug.cfg";
// beside the data source file when neither is known.
std::string debugCfgPath();

// The key's integer; fallback when absent; 0 for a text that is no number.
int readDebugCfgInt(const char* key, int fallback);

// File name of the running program, from /proc/self/exe.
std::string hostProgramName();

// Equal to one of the Windows host names, compared with and without ".exe".
bool hostProgramIs(const std::string& windowsName);
