// The process's information log: switched on and off, one file per day, lines by type.
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "KxBase.h"

namespace {

// Writes the process's information messages to a day file, a console or both, as set in
// config.ini. Loading the library switches the log on and unloading switches it off, and the
// exports do the same on request. Switching on reads the settings and opens the outputs before
// publishing them in g_log; switching off takes them out of g_log before closing them.
// KxBase_WriteInfo checks the state and writes under `lock`, so it never meets a half-switched
// log.
struct LogSwitches {
  int writeLog = 1;
  int writeConsole = 0;
  int type = 31;
  int showTime = 1;
  int showId = 0;
  int showType = 1;
};

// The process's one log. Never destroyed: at unload other threads may still be
// writing, so it is only switched off.
struct KxInfoLog {
  std::mutex switching;  // serialises on, off and unload; taken before `lock`
  std::mutex lock;       // guards the fields below and every write
  // True from library load to unload; while it is false the log cannot be switched on.
  bool alive = false;
  bool enabled = false;
  KxLogFile file = nullptr;
  KxConsole console = nullptr;
  LogSwitches switches;
};

// Its initial values are constants, so it is ready before loadInfoLog runs.
KxInfoLog g_log;

// Runs at each switching on, so an edited config.ini takes effect after the log has been switched
// off and on again.
LogSwitches readSwitches() {
  LogSwitches s;
  char folder[PATH_MAX] = "";
  KxBase_GetConfigPath(folder, sizeof folder);
  // No separator is added, so the folder has to end with one.
  const std::string ini = std::string(folder) + "config.ini";
  // Each built-in value goes in as the default and is replaced by the result.
  KxBase_GetProfileInt(ini.c_str(), "info", "writeLog", s.writeLog, &s.writeLog);
  KxBase_GetProfileInt(ini.c_str(), "info", "writeConsole", s.writeConsole, &s.writeConsole);
  KxBase_GetProfileInt(ini.c_str(), "info", "type", s.type, &s.type);
  KxBase_GetProfileInt(ini.c_str(), "info", "showTime", s.showTime, &s.showTime);
  KxBase_GetProfileInt(ini.c_str(), "info", "showId", s.showId, &s.showId);
  KxBase_GetProfileInt(ini.c_str(), "info", "showType", s.showType, &s.showType);
  return s;
}

KxLogFile openDayFile() {
  char folder[PATH_MAX] = "";
  if (KxBase_GetLogFilePath(folder, sizeof folder) != KXBASE_ERR_OK ||
      KxBase_CreateDir(folder) != KXBASE_ERR_OK)
    return nullptr;
  KxTimeInfo now{};
  KxBase_GetLocalTime(&now);
  char name[32];
  // The date is taken once, at opening. Zero padding makes the names sort by day.
  std::snprintf(name, sizeof name, "%04d%02d%02d.log", now.year, now.month, now.day);
  KxLogFile file = nullptr;
  KxBase_OpenLog((std::string(folder) + name).c_str(), &file);
  return file;
}

// Called with `switching` held; the outputs are opened outside `lock`, since a
// failure on the way may itself try to log (and is dropped: the log is still off).
void switchOn() {
  const LogSwitches switches = readSwitches();
  KxLogFile file = switches.writeLog ? openDayFile() : nullptr;
  KxConsole console = nullptr;
  if (switches.writeConsole) KxBase_OpenConsole(&console);
  std::lock_guard<std::mutex> hold(g_log.lock);
  g_log.switches = switches;
  g_log.file = file;
  g_log.console = console;
  // The log counts as on even when neither output could be opened; messages are then accepted
  // without being written.
  g_log.enabled = true;
}

// Called with `switching` held and the log on.
void switchOff() {
  KxLogFile file;
  KxConsole console;
  {
    // Writers hold `lock` while they use the handles, so once these are taken out nobody can still
    // be writing to them. Closing happens after the release, so a close that logs does not block
    // on `lock`.
    std::lock_guard<std::mutex> hold(g_log.lock);
    file = g_log.file;
    console = g_log.console;
    g_log.file = nullptr;
    g_log.console = nullptr;
    g_log.enabled = false;
  }
  if (console) KxBase_CloseConsole(console);
  if (file) KxBase_CloseLog(file);
}

// Takes `lock` itself, so the caller must not hold it. The answer stays true only while the caller
// holds `switching`.
bool isOn() {
  std::lock_guard<std::mutex> hold(g_log.lock);
  return g_log.alive && g_log.enabled;
}

// Matches exactly one type; a combination of type bits gets null, and the message is refused.
const char* tagOf(unsigned int type) {
  switch (type) {
    case KXBASE_INFOTYPE_FATAL:
      return "FAT";
    case KXBASE_INFOTYPE_ERROR:
      return "ERR";
    case KXBASE_INFOTYPE_WARNING:
      return "WAR";
    case KXBASE_INFOTYPE_DESC:
      return "DES";
    case KXBASE_INFOTYPE_DEBUG:
      return "DEB";
    default:
      return nullptr;
  }
}

__attribute__((constructor)) void loadInfoLog() {
  std::lock_guard<std::mutex> hold(g_log.switching);
  {
    std::lock_guard<std::mutex> alive(g_log.lock);
    g_log.alive = true;
  }
  // `lock` is free again here, as switchOn takes it itself and std::mutex is not recursive.
  switchOn();
}

__attribute__((destructor)) void unloadInfoLog() {
  std::lock_guard<std::mutex> hold(g_log.switching);
  if (isOn()) switchOff();
  // Taken only after switchOff has returned, since that locks the same mutex.
  std::lock_guard<std::mutex> gone(g_log.lock);
  g_log.alive = false;
}

}  // namespace

extern "C" KXBASE_API int KxBase_EnableInfo(void) {
  std::lock_guard<std::mutex> hold(g_log.switching);
  {
    // Held just for the test. `switching` stays held, so no other thread can switch the log on in
    // between.
    std::lock_guard<std::mutex> state(g_log.lock);
    if (!g_log.alive || g_log.enabled) return KXBASE_ERR_FAIL;
  }
  switchOn();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_DisableInfo(void) {
  std::lock_guard<std::mutex> hold(g_log.switching);
  if (!isOn()) return KXBASE_ERR_FAIL;
  switchOff();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_WriteInfo(unsigned int type, const char* format, ...) {
  char text[1024] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    // Formatted before taking `lock`, so threads wait less for each other. Text beyond 1023
    // characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  std::lock_guard<std::mutex> hold(g_log.lock);
  // Tested first, so while the log is off even a bad type or empty text gives KXBASE_ERR_FAIL.
  if (!g_log.alive || !g_log.enabled) return KXBASE_ERR_FAIL;
  const char* tag = tagOf(type);
  if (!tag || text[0] == '\0') return KXBASE_ERR_INVALIDARG;
  const LogSwitches& s = g_log.switches;
  // The type is a bit and the setting a mask; the default 31 lets the five lowest bits through.
  if (!(type & static_cast<unsigned int>(s.type))) return KXBASE_ERR_FAIL;

  // The prefixes take well under 200 characters and the text at most 1023, so `used` stays inside
  // the buffer and the remaining size cannot wrap.
  char line[2048];
  int used = 0;
  if (s.showTime) {
    KxTimeInfo t{};
    KxBase_GetLocalTime(&t);
    used += std::snprintf(line + used, sizeof line - used, "[%04d/%02d/%02d-%02d:%02d:%02d.%03d] ",
                          t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
  }
  if (s.showId)
    used += std::snprintf(line + used, sizeof line - used, "[0x%08X/0x%08X] ",
                          static_cast<unsigned>(getpid()), static_cast<unsigned>(gettid()));
  if (s.showType) used += std::snprintf(line + used, sizeof line - used, "[%s] ", tag);
  std::snprintf(line + used, sizeof line - used, "%s", text);

  // Still under `lock`, which keeps lines from different threads apart. The two writers must not
  // log through KxBase_WriteInfo, as that would wait for the same lock.
  if (g_log.file) KxBase_WriteLog(g_log.file, line);
  if (g_log.console) KxBase_WriteConsole(g_log.console, line);
  return KXBASE_ERR_OK;
}
