// DSM_Entry: applications, their open sources, callbacks and pending notifications.
#include <dlfcn.h>

#include <cstdlib>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dsm_log.h"
#include "dsm_memory.h"
#include "source_choice.h"
#include "source_list.h"
#include "twaindsm.h"

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);
extern "C" void* __dso_handle;

using namespace Twpp;

namespace {

// One source opened by one application.
struct session {
  std::string path;
  void* module = nullptr;
  DSENTRYPROC entry = nullptr;
  TW_IDENTITY source{};
  TW_IDENTITY app{};
  TWAINCALLBACKPROC callback = nullptr;
  TW_UINTPTR ref_con = 0;
  std::deque<TW_UINT16> pending;  // notifications for an application without a callback

  ~session() {
    if (module) dlclose(module);
  }
};

struct application {
  TW_IDENTITY identity{};
  TW_MEMREF parent = nullptr;
  TW_UINT16 condition = TWCC_SUCCESS;  // the manager's own status for this application
  size_t next_source = 0;              // position of MSG_GETNEXT
};

// The tables, guarded by one lock that is never held while a source or a
// callback runs: a source calls back into DSM_Entry from inside DS_Entry.
std::mutex table_lock;
struct manager_tables {
  std::map<TW_UINT32, application> applications;
  std::vector<twaindsm::source_file> sources;
  std::map<std::pair<TW_UINT32, TW_UINT32>, std::shared_ptr<session>> sessions;  // (application, source)
  TW_UINT32 last_id = 0;
  TW_UINT32 default_source = 0;
  TW_UINT16 orphan_condition = TWCC_SUCCESS;  // status of calls without a known application
};

// Made at the first call, not by the library's start-up code: two threads
// that load the manager at once both call it, and the start-up code's work
// is handed to the other thread only by the loader's own lock, which the
// thread checker cannot see.
manager_tables& tables() {
  static manager_tables made;
  return made;
}

// The opens and closes of sources, one at a time, taken before table_lock:
// one application's entry-point handshake and open never meet another's
// close of a source's last instance, after which the source forgets the
// handshake, and a failed open's status is asked before any other open.
std::mutex open_close_lock;

TW_UINT32 next_id_locked() { return ++tables().last_id; }

TW_UINT16 fail(application* app, TW_UINT16 condition) {
  if (app)
    app->condition = condition;
  else
    tables().orphan_condition = condition;
  return TWRC_FAILURE;
}

void fill_entry_point(TW_ENTRYPOINT& e) {
  e.Size = sizeof(TW_ENTRYPOINT);
  e.DSM_Entry = &DSM_Entry;
  e.DSM_MemAllocate = &twaindsm::mem_allocate;
  e.DSM_MemFree = &twaindsm::mem_free;
  e.DSM_MemLock = &twaindsm::mem_lock;
  e.DSM_MemUnlock = &twaindsm::mem_unlock;
}

// MSG_OPENDSM / MSG_CLOSEDSM.
TW_UINT16 parent(TW_IDENTITY* origin, TW_UINT16 msg, TW_MEMREF data) {
  if (msg == MSG_OPENDSM) {
    // Probing loads the sources: one load of a source at a time.
    std::lock_guard<std::mutex> opening(open_close_lock);
    bool scan = false;
    {
      std::lock_guard<std::mutex> lock(table_lock);
      scan = tables().applications.empty() && tables().sessions.empty();
    }
    // Probing loads the sources: done without the lock.
    std::vector<twaindsm::source_file> found;
    if (scan)
      found = twaindsm::find_sources([] {
        std::lock_guard<std::mutex> lock(table_lock);
        return next_id_locked();
      });
    std::lock_guard<std::mutex> lock(table_lock);
    if (scan) tables().sources = std::move(found);
    application app;
    origin->Id = next_id_locked();
    if (origin->SupportedGroups & DF_APP2) origin->SupportedGroups |= DF_DSM2;
    app.identity = *origin;
    app.parent = data ? *static_cast<TW_MEMREF*>(data) : nullptr;
    tables().applications[origin->Id] = app;
    twaindsm::log_line("application %u (%.34s) opened the manager", origin->Id, origin->ProductName);
    return TWRC_SUCCESS;
  }
  std::lock_guard<std::mutex> lock(table_lock);
  auto it = tables().applications.find(origin->Id);
  if (msg != MSG_CLOSEDSM) return fail(it == tables().applications.end() ? nullptr : &it->second, TWCC_BADPROTOCOL);
  if (it == tables().applications.end()) return fail(nullptr, TWCC_SEQERROR);
  for (const auto& s : tables().sessions)
    if (s.first.first == origin->Id) return fail(&it->second, TWCC_SEQERROR);
  tables().applications.erase(it);
  twaindsm::log_line("application %u closed the manager", origin->Id);
  return TWRC_SUCCESS;
}

const twaindsm::source_file* find_source_locked(const TW_IDENTITY& wanted) {
  for (const auto& s : tables().sources)
    if (wanted.Id != 0 && s.identity.Id == wanted.Id) return &s;
  if (wanted.ProductName[0]) {
    for (const auto& s : tables().sources)
      if (strncmp(s.identity.ProductName, wanted.ProductName, sizeof(TW_STR32)) == 0) return &s;
    // A source the application named and that is not here is no source at
    // all, never the default one in its place.
    return nullptr;
  }
  for (const auto& s : tables().sources)
    if (s.identity.Id == tables().default_source) return &s;
  return tables().sources.empty() ? nullptr : &tables().sources.front();
}

TW_UINT16 to_source(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

// Disables and closes every source an application left open, then unloads
// them, while the libraries the sources use all still stand.
void close_left_sources() {
  std::lock_guard<std::mutex> opening(open_close_lock);
  decltype(tables().sessions) left;
  {
    std::lock_guard<std::mutex> lock(table_lock);
    left.swap(tables().sessions);
  }
  for (auto& entry : left) {
    session& s = *entry.second;
    TW_IDENTITY app = s.app, source = s.source;
    TW_USERINTERFACE ui{};
    s.entry(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    s.entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    twaindsm::log_line("source %u left open by application %u closed at exit", source.Id, app.Id);
  }
}

// Registered at the first open after the manager loaded, after the sources'
// libraries have set up their own state: exit() runs it before their
// destructors, so the sources an application leaves open at its exit are
// disabled and closed while everything under them still stands.
bool exit_hook_set = false;  // under open_close_lock

void close_left_sources_at_exit(void*) { close_left_sources(); }

void hook_exit() {
  if (exit_hook_set) return;
  exit_hook_set = true;
  // Registered as this library's own, so that an unload removes it with the
  // library's code.
  __cxa_atexit(&close_left_sources_at_exit, nullptr, &__dso_handle);
}

// While a source is open the manager holds a reference to its own library,
// so an application that unloads it in the middle of a scan does not run the
// closing of the sources from the library's destructor: that runs under the
// dynamic loader's lock, which the threads the closing waits for (the scan's,
// the settings windows' GUI thread loading a Qt plugin) may need. The
// sources then stay open to the exit handler above. The hold goes when the
// last source is closed by an application, which holds its own reference
// while it calls.
void* own_library = nullptr;  // under open_close_lock

void hold_own_library() {
  if (own_library) return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DSM_Entry), &info) && info.dli_fname)
    own_library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// Lock held, table_lock too.
void release_own_library_locked() {
  if (!own_library || !tables().sessions.empty()) return;
  dlclose(own_library);
  own_library = nullptr;
}

TW_UINT16 open_source(TW_IDENTITY* origin, TW_IDENTITY* wanted) {
  std::lock_guard<std::mutex> opening(open_close_lock);
  auto opened = std::make_shared<session>();
  {
    std::lock_guard<std::mutex> lock(table_lock);
    application& app = tables().applications[origin->Id];
    const twaindsm::source_file* file = find_source_locked(*wanted);
    if (!file) return fail(&app, TWCC_NODS);
    // A source this application has open is not opened twice; the source's
    // own status stays as it was.
    if (tables().sessions.count({origin->Id, file->identity.Id})) return fail(&app, TWCC_SEQERROR);
    opened->path = file->path;
    opened->source = file->identity;
    opened->app = app.identity;
  }
  opened->module = dlopen(opened->path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (opened->module) opened->entry = reinterpret_cast<DSENTRYPROC>(dlsym(opened->module, "DS_Entry"));
  if (!opened->entry) {
    twaindsm::log_line("source %s does not load: %s", opened->path.c_str(), dlerror());
    std::lock_guard<std::mutex> lock(table_lock);
    return fail(&tables().applications[origin->Id], TWCC_OPERATIONERROR);
  }
  // A TWAIN 2 source learns the manager's entry point before every open.
  if (opened->source.SupportedGroups & DF_DS2) {
    TW_ENTRYPOINT e{};
    fill_entry_point(e);
    const TW_UINT16 rc = opened->entry(origin, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &e);
    twaindsm::log_line("entry point handed to %s: %u", opened->source.ProductName, rc);
    if (rc != TWRC_SUCCESS) {
      std::lock_guard<std::mutex> lock(table_lock);
      return fail(&tables().applications[origin->Id], TWCC_OPERATIONERROR);
    }
  }
  TW_IDENTITY source = opened->source;
  const TW_UINT16 rc = opened->entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
  if (rc != TWRC_SUCCESS) {
    // The application asks the manager why: keep the source's own answer
    // before the failed open unloads it again.
    TW_STATUS status{TWCC_BUMMER, 0};
    opened->entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    std::lock_guard<std::mutex> lock(table_lock);
    tables().applications[origin->Id].condition = status.ConditionCode;
    return rc;
  }
  {
    std::lock_guard<std::mutex> lock(table_lock);
    tables().sessions[{origin->Id, opened->source.Id}] = opened;
    *wanted = opened->source;
  }
  hook_exit();
  hold_own_library();
  return rc;
}

// MSG_CLOSEDS addressed to the manager: a refusal's reason is the manager's
// status for the application, as for every triplet it answers.
TW_UINT16 close_source(TW_IDENTITY* origin, TW_IDENTITY* source) {
  const TW_UINT16 rc = to_source(origin, source, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, source);
  if (rc == TWRC_SUCCESS) return rc;
  std::shared_ptr<session> open;
  {
    std::lock_guard<std::mutex> lock(table_lock);
    auto it = tables().sessions.find({origin->Id, source->Id});
    if (it == tables().sessions.end()) return rc;  // the manager refused it and keeps its own reason
    open = it->second;
  }
  TW_STATUS status{TWCC_BUMMER, 0};
  open->entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  std::lock_guard<std::mutex> lock(table_lock);
  tables().applications[origin->Id].condition = status.ConditionCode;
  return rc;
}

// MSG_USERSELECT: the user picks a source from the list, the one named in
// the data (else the default) preselected. Without a display, or without the
// settings library, the default is chosen as MSG_GETDEFAULT gives it.
TW_UINT16 user_select(TW_IDENTITY* origin, TW_IDENTITY* data) {
  std::vector<TW_IDENTITY> listed;
  std::string preselected;
  TW_MEMREF parent = nullptr;
  {
    std::lock_guard<std::mutex> lock(table_lock);
    application& app = tables().applications[origin->Id];
    for (const auto& s : tables().sources) listed.push_back(s.identity);
    TW_IDENTITY named{};
    memcpy(named.ProductName, data->ProductName, sizeof named.ProductName);
    const twaindsm::source_file* file = find_source_locked(named);
    if (file) preselected.assign(file->identity.ProductName, strnlen(file->identity.ProductName, sizeof(TW_STR32)));
    parent = app.parent;
  }
  // The list is modal: shown without the lock, which the sources need.
  TW_IDENTITY chosen{};
  const twaindsm::choice answer = twaindsm::choose_source(listed, preselected, parent, chosen);
  std::lock_guard<std::mutex> lock(table_lock);
  application& app = tables().applications[origin->Id];
  if (answer == twaindsm::choice::cancelled) return TWRC_CANCEL;
  const twaindsm::source_file* file = find_source_locked(chosen);
  if (!file) return fail(&app, TWCC_NODS);
  *data = file->identity;
  tables().default_source = file->identity.Id;
  return TWRC_SUCCESS;
}

TW_UINT16 identity_without_source(TW_IDENTITY* origin, TW_UINT16 msg, TW_IDENTITY* data) {
  if (msg == MSG_OPENDS) return open_source(origin, data);
  if (msg == MSG_USERSELECT) return user_select(origin, data);
  // The standard form names the source in the data, as MSG_OPENDS does.
  if (msg == MSG_CLOSEDS) return close_source(origin, data);
  std::lock_guard<std::mutex> lock(table_lock);
  application& app = tables().applications[origin->Id];
  switch (msg) {
    case MSG_GETFIRST:
      app.next_source = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (app.next_source >= tables().sources.size()) return TWRC_ENDOFLIST;
      *data = tables().sources[app.next_source++].identity;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
      // The source chosen last, else the first.
      const TW_IDENTITY none{};
      const twaindsm::source_file* file = find_source_locked(none);
      if (!file) return fail(&app, TWCC_NODS);
      *data = file->identity;
      return TWRC_SUCCESS;
    }
    default:
      return fail(&app, TWCC_BADPROTOCOL);
  }
}

// A notification from a source: origin is the source, dest the application.
TW_UINT16 notification(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT16 msg) {
  TWAINCALLBACKPROC callback = nullptr;
  TW_UINTPTR ref_con = 0;
  TW_IDENTITY source{}, app{};
  {
    std::lock_guard<std::mutex> lock(table_lock);
    auto it = tables().sessions.find({dest->Id, origin->Id});
    if (it == tables().sessions.end()) return fail(nullptr, TWCC_BADPROTOCOL);
    if (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ && msg != MSG_CLOSEDSOK && msg != MSG_DEVICEEVENT)
      return fail(nullptr, TWCC_BADPROTOCOL);
    session& s = *it->second;
    if (!s.callback) {
      s.pending.push_back(msg);
      twaindsm::log_line("notification %#x for application %u kept", msg, dest->Id);
      return TWRC_SUCCESS;
    }
    callback = s.callback;
    ref_con = s.ref_con;
    source = s.source;
    app = s.app;
  }
  twaindsm::log_line("notification %#x to application %u", msg, dest->Id);
  callback(&source, &app, DG_CONTROL, DAT_NULL, msg, reinterpret_cast<TW_MEMREF>(ref_con));
  return TWRC_SUCCESS;
}

TW_UINT16 to_source(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data) {
  const bool closing = dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS;
  std::unique_lock<std::mutex> opening(open_close_lock, std::defer_lock);
  if (closing) opening.lock();
  std::shared_ptr<session> s;
  {
    std::lock_guard<std::mutex> lock(table_lock);
    auto app = tables().applications.find(origin->Id);
    if (app == tables().applications.end()) return fail(nullptr, TWCC_SEQERROR);
    auto it = tables().sessions.find({origin->Id, dest->Id});
    if (it == tables().sessions.end()) return fail(&app->second, TWCC_SEQERROR);
    s = it->second;
    if (dg == DG_CONTROL && (dat == DAT_CALLBACK || dat == DAT_CALLBACK2)) {
      if (msg != MSG_REGISTER_CALLBACK) return fail(&app->second, TWCC_BADPROTOCOL);
      if (!data) return fail(&app->second, TWCC_BADVALUE);
      if (dat == DAT_CALLBACK2) {
        const auto* c = static_cast<TW_CALLBACK2*>(data);
        s->callback = reinterpret_cast<TWAINCALLBACKPROC>(c->CallBackProc);
        s->ref_con = c->RefCon;
      } else {
        const auto* c = static_cast<TW_CALLBACK*>(data);
        s->callback = reinterpret_cast<TWAINCALLBACKPROC>(c->CallBackProc);
        s->ref_con = c->RefCon;
      }
      return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT && data && !s->pending.empty()) {
      static_cast<TW_EVENT*>(data)->TWMessage = s->pending.front();
      s->pending.pop_front();
      return TWRC_DSEVENT;
    }
  }
  const TW_UINT16 rc = s->entry(origin, dg, dat, msg, data);
  if (closing && rc == TWRC_SUCCESS) {
    std::lock_guard<std::mutex> lock(table_lock);
    tables().sessions.erase({origin->Id, dest->Id});
    // The session's last owner unloads the source.
    release_own_library_locked();
  }
  return rc;
}

TW_UINT16 to_manager(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_PARENT) return parent(origin, msg, data);
  {
    std::lock_guard<std::mutex> lock(table_lock);
    auto app = tables().applications.find(origin->Id);
    if (app == tables().applications.end()) return fail(nullptr, TWCC_SEQERROR);
    if (dg != DG_CONTROL || !data) return fail(&app->second, dg != DG_CONTROL ? TWCC_BADPROTOCOL : TWCC_BADVALUE);
    if (dat == DAT_STATUS) {
      if (msg != MSG_GET) return fail(&app->second, TWCC_BADPROTOCOL);
      auto* status = static_cast<TW_STATUS*>(data);
      status->ConditionCode = app->second.condition;
      status->Data = 0;
      app->second.condition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    }
    if (dat == DAT_ENTRYPOINT) {
      if (msg != MSG_GET) return fail(&app->second, TWCC_BADPROTOCOL);
      fill_entry_point(*static_cast<TW_ENTRYPOINT*>(data));
      return TWRC_SUCCESS;
    }
    if (dat != DAT_IDENTITY) return fail(&app->second, TWCC_BADPROTOCOL);
  }
  return identity_without_source(origin, msg, static_cast<TW_IDENTITY*>(data));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                                      TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                                                      TW_MEMREF data) {
  if (!origin) return fail(nullptr, TWCC_BADPROTOCOL);
  TW_UINT16 rc;
  try {
    if (dg == DG_CONTROL && dat == DAT_NULL)
      rc = dest ? notification(origin, dest, msg) : fail(nullptr, TWCC_BADPROTOCOL);
    else if (!dest)
      rc = to_manager(origin, dg, dat, msg, data);
    else
      rc = to_source(origin, dest, dg, dat, msg, data);
  } catch (const std::exception&) {
    rc = TWRC_FAILURE;
  }
  twaindsm::log_line("DSM_Entry(%u -> %u, %#x, %#x, %#x) = %u", origin->Id, dest ? dest->Id : 0, dg, dat, msg,
                     rc);
  return rc;
}
