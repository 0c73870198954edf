// The entry machinery of the source: one instance per application, the
// answers without an instance, the dispatch by data group, DAT and message
// with the TWAIN state checks, and the exception barrier.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include <twain/twain_types.h>

#include "capability.h"
#include "identity.h"
#include "memory.h"
#include "result.h"
#include "thread_status.h"

namespace Twpp {

// Takes raw TWAIN triplets, finds or creates the calling application's instance and answers with a
// return code, keeping the status for a later DAT_STATUS. A triplet goes from staticEntry through
// callInstance and guardedCall to the virtual call, which picks a handler by data group; the
// handler checks the state, runs the overridable operation and moves the state by its result. The
// instance list and the statuses outside instances are shared by the applications under one mutex,
// which is released while an operation runs. An entry point must be set before an open can
// succeed.
template <typename Derived, bool unused>
class SourceFromThis {
 public:
  virtual ~SourceFromThis() = default;

  // DS_Entry: finds the caller's instance and answers the triplet.
  static TW_UINT16 staticEntry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    Result result;
    try {
      // A null origin cannot be looked up, so it is answered like an application that has no
      // instance.
      Derived* instance = origin ? find(origin->Id) : nullptr;
      result = instance ? callInstance(*instance, origin, dg, dat, msg, data)
                        : callWithoutInstance(origin, dg, dat, msg, data);
    } catch (const std::bad_alloc&) {
      // Catches what is thrown outside guardedCall's own barrier, such as a failed allocation of a
      // new instance, so that no exception leaves the entry function.
      result = failure(TWCC_LOWMEMORY);
    } catch (...) {
      result = failure(TWCC_BUMMER);
    }
    // The lock is taken only after the call has finished, because the call itself takes the same
    // non-recursive mutex to find, add and remove instances.
    std::lock_guard<std::mutex> hold(sourcesLock());
    lastStatus() = result.status;
    // An application without an instance (after a refused open or its close)
    // is told its own call's status, whatever another application's thread
    // called in between.
    if (origin) {
      // The list is searched again because the call may have changed it: a successful open has
      // added the caller and a successful close has removed it.
      bool listed = false;
      for (auto& s : sources()) listed = listed || s->m_appIdentity.Id == origin->Id;
      if (listed)
        callerStatus().erase(origin->Id);
      else
        callerStatus()[origin->Id] = result.status;
    }
    return result.rc;
  }

  // Status of the latest call of any application; TWCC_BUMMER before the first.
  static TW_STATUS& lastStatus() {
    // Starts as TWCC_BUMMER and is then overwritten by each call that passes staticEntry,
    // whichever application made it.
    static TW_STATUS status{TWCC_BUMMER, 0};
    return status;
  }

  // The open instances, one per application, in order of opening.
  static std::list<std::unique_ptr<Derived>>& sources() {
    // The list owns the instances. Each lives in its own allocation, so a pointer from find stays
    // valid while other entries are added or erased.
    static std::list<std::unique_ptr<Derived>> list;
    return list;
  }

  // Guards sources(), lastStatus() and callerStatus(): the applications of a
  // process may call from threads of their own. An instance itself is only
  // used by its own application's calls, so none is held while it runs.
  static std::mutex& sourcesLock() {
    static std::mutex lock;
    return lock;
  }

  // A snapshot: another thread may change the state right after. Handlers therefore read it once
  // and hand that value to advance, which notices a change in between.
  TW_UINT16 state() const { return m_state.load(); }
  const TW_IDENTITY& identity() const { return m_identity; }
  const TW_IDENTITY& appIdentity() const { return m_appIdentity; }

  // Sends a notification to the application through the manager.
  TW_UINT16 notify(Msg msg) {
    // The exchange lets one notification through per enabled period. If two threads report a page
    // at state 5, the first moves it to 6 and sends; the second finds 6 and gets TWRC_FAILURE
    // without a message.
    if (msg == MSG_XFERREADY) {
      TW_UINT16 expected = Enabled;
      if (!m_state.compare_exchange_strong(expected, XferReady)) return TWRC_FAILURE;
    } else if (msg == MSG_CLOSEDSREQ || msg == MSG_CLOSEDSOK) {
      TW_UINT16 current = m_state.load();
      // A failed exchange reloads current, so the range is tested again on each round. A close
      // request that meets a disable finds Open (4) and is dropped instead of putting the source
      // back to Enabled.
      do {
        if (current < Enabled || current > Xferring) return TWRC_FAILURE;
      } while (!m_state.compare_exchange_weak(current, Enabled));
    }
    DSMENTRYPROC dsm = entryPoints().dsmEntry;
    if (!dsm) return TWRC_FAILURE;
    // The state has already moved, so calls the application makes while handling the message find
    // the new one. The manager gets copies, since it takes writable pointers and the members must
    // keep their values.
    TW_IDENTITY own = m_identity, app = m_appIdentity;
    return dsm(&own, &app, DG_CONTROL, DAT_NULL, msg, nullptr);
  }
  TW_UINT16 notifyXferReady() { return notify(MSG_XFERREADY); }
  TW_UINT16 notifyCloseCancel() { return notify(MSG_CLOSEDSREQ); }

 protected:
  SourceFromThis() = default;

  // Every triplet that reaches an instance: dispatch by data group.
  virtual Result call(const TW_IDENTITY& origin, TW_UINT32 dg, TW_UINT16 dat, Msg msg, void* data) {
    // Derived may override this function to wrap every triplet of an instance; the state checks
    // sit below it, in control, image and audio.
    switch (dg) {
      case DG_CONTROL:
        return control(origin, dat, msg, data);
      case DG_IMAGE:
        return image(origin, dat, msg, data);
      case DG_AUDIO:
        return audio(origin, dat, msg, data);
      default:
        return badProtocol();
    }
  }

  // Operations the source implements; the rest answer the default.
  virtual Result capabilityGet(const TW_IDENTITY&, Capability&) { return badProtocol(); }
  virtual Result capabilityGetCurrent(const TW_IDENTITY&, Capability&) { return badProtocol(); }
  virtual Result capabilityGetDefault(const TW_IDENTITY&, Capability&) { return badProtocol(); }
  virtual Result capabilityQuerySupport(const TW_IDENTITY&, Capability&) { return badProtocol(); }
  virtual Result capabilityReset(const TW_IDENTITY&, Capability&) { return badProtocol(); }
  virtual Result capabilityResetAll(const TW_IDENTITY&) { return badProtocol(); }
  virtual Result capabilitySet(const TW_IDENTITY&, Capability&) { return badProtocol(); }
  virtual Result customDataGet(const TW_IDENTITY&, TW_CUSTOMDSDATA&) { return badProtocol(); }
  virtual Result customDataSet(const TW_IDENTITY&, TW_CUSTOMDSDATA&) { return badProtocol(); }
  virtual Result deviceEventGet(const TW_IDENTITY&) { return badProtocol(); }
  virtual Result eventProcess(const TW_IDENTITY&, TW_EVENT&) { return badProtocol(); }
  // Runs while the state is still Closed. Only TWRC_SUCCESS makes the instance Open; with another
  // return code callInstance removes it.
  virtual Result identityOpenDs(const TW_IDENTITY&) { return badProtocol(); }
  virtual Result identityCloseDs(const TW_IDENTITY&) { return badProtocol(); }
  virtual Result pendingXfersGet(const TW_IDENTITY&, TW_PENDINGXFERS&) { return badProtocol(); }
  // On success Count must hold the transfers still pending, because pendingXfers picks the next
  // state from it.
  virtual Result pendingXfersEnd(const TW_IDENTITY&, TW_PENDINGXFERS&) { return badProtocol(); }
  virtual Result pendingXfersReset(const TW_IDENTITY&, TW_PENDINGXFERS&) { return badProtocol(); }
  virtual Result pendingXfersStopFeeder(const TW_IDENTITY&, TW_PENDINGXFERS&) { return badProtocol(); }
  virtual Result setupFileXferGet(const TW_IDENTITY&, TW_SETUPFILEXFER&) { return badProtocol(); }
  virtual Result setupFileXferGetDefault(const TW_IDENTITY&, TW_SETUPFILEXFER&) { return badProtocol(); }
  virtual Result setupFileXferSet(const TW_IDENTITY&, TW_SETUPFILEXFER&) { return badProtocol(); }
  virtual Result setupFileXferReset(const TW_IDENTITY&, TW_SETUPFILEXFER&) { return badProtocol(); }
  virtual Result setupMemXferGet(const TW_IDENTITY&, TW_SETUPMEMXFER&) { return badProtocol(); }
  virtual Result userInterfaceDisable(const TW_IDENTITY&, TW_USERINTERFACE&) { return badProtocol(); }
  // Both TWRC_SUCCESS and TWRC_CHECKSTATUS count as enabled; other return codes leave the state
  // alone.
  virtual Result userInterfaceEnable(const TW_IDENTITY&, TW_USERINTERFACE&) { return badProtocol(); }
  virtual Result userInterfaceEnableUiOnly(const TW_IDENTITY&, TW_USERINTERFACE&) { return badProtocol(); }
  virtual Result extImageInfoGet(const TW_IDENTITY&, TW_EXTIMAGEINFO&) { return badProtocol(); }
  // Takes no record, because DAT_IMAGEFILEXFER is accepted with a null data pointer.
  virtual Result imageFileXferGet(const TW_IDENTITY&) { return badProtocol(); }
  virtual Result imageInfoGet(const TW_IDENTITY&, TW_IMAGEINFO&) { return badProtocol(); }
  virtual Result imageLayoutGet(const TW_IDENTITY&, TW_IMAGELAYOUT&) { return badProtocol(); }
  virtual Result imageLayoutGetDefault(const TW_IDENTITY&, TW_IMAGELAYOUT&) { return badProtocol(); }
  virtual Result imageLayoutSet(const TW_IDENTITY&, TW_IMAGELAYOUT&) { return badProtocol(); }
  virtual Result imageLayoutReset(const TW_IDENTITY&, TW_IMAGELAYOUT&) { return badProtocol(); }
  // Return TWRC_SUCCESS for a strip and TWRC_XFERDONE for the last one; both put the source in
  // Xferring.
  virtual Result imageMemXferGet(const TW_IDENTITY&, TW_IMAGEMEMXFER&) { return badProtocol(); }
  // Only TWRC_XFERDONE moves the state to Xferring. After TWRC_SUCCESS it would stay XferReady,
  // and a later DAT_EXTIMAGEINFO would be a sequence error.
  virtual Result imageNativeXferGet(const TW_IDENTITY&, TW_HANDLE&) { return badProtocol(); }

  void setState(TW_UINT16 s) { m_state.store(s); }
  // A transfer's or an enable's change of state, from the state the call
  // found: an application may disable the source from one thread while
  // another transfers, and the driver's threads send close requests, so the
  // change is made only when no other one came in between. A disable or a
  // close sets its state whatever it was.
  void advance(TW_UINT16 from, TW_UINT16 to) { m_state.compare_exchange_strong(from, to); }

 private:
  // Listed message and state checks: a message the DAT does not list is a
  // protocol error, a listed one in another state a sequence error.
  static bool in(TW_UINT16 s, TW_UINT16 low, TW_UINT16 high) { return s >= low && s <= high; }
  Result wrongState() const { return seqError(); }

  // The status of the latest call of each application that has no instance.
  static std::map<TW_UINT32, TW_STATUS>& callerStatus() {
    // Holds an entry only while an application is not listed: staticEntry erases it on the first
    // call that ends with an instance in the list. Access needs sourcesLock.
    static std::map<TW_UINT32, TW_STATUS> statuses;
    return statuses;
  }

  // The lock covers the search only. The returned pointer stays usable afterwards because an
  // instance is removed only by its own application's open or close call.
  static Derived* find(TW_UINT32 appId) {
    std::lock_guard<std::mutex> hold(sourcesLock());
    for (auto& s : sources())
      if (s->m_appIdentity.Id == appId) return s.get();
    return nullptr;
  }

  static Result callWithoutInstance(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                    TW_MEMREF data) {
    // Image and audio operations need an open source, so without an instance they are out of
    // sequence whatever their DAT.
    if (dg != DG_CONTROL) return seqError();
    switch (dat) {
      case DAT_IDENTITY:
        switch (msg) {
          case MSG_GET:
          case MSG_USERSELECT:
            if (!data) return badValue();
            sourceIdentity(*static_cast<TW_IDENTITY*>(data), msg == MSG_GET);
            return success();
          case MSG_OPENDS: {
            // Without the application's identity no instance could ever be
            // found again: the device is not opened for nobody.
            if (!origin || !data) return badValue();
            Derived* created = nullptr;
            {
              // Built before the lock is taken, so the constructor does not hold up other
              // applications. If it throws, nothing has been listed yet.
              std::unique_ptr<Derived> made(new Derived());
              made->m_appIdentity = *origin;  // found by the application's Id from now on
              created = made.get();
              // Released at the end of this block. callInstance locks the same mutex when an open
              // fails, so holding it any longer would deadlock.
              std::lock_guard<std::mutex> hold(sourcesLock());
              sources().push_back(std::move(made));
            }
            // The new instance gets the same open triplet, now with its own state checks and
            // status. It is already listed, in state Closed, while its device opens.
            return callInstance(*created, origin, dg, dat, msg, data);
          }
          case MSG_CLOSEDS:
            // With no instance there is nothing to end, so a repeated close succeeds too.
            return success();
          default:
            return badProtocol();
        }
      case DAT_STATUS:
        if (msg != MSG_GET) return badProtocol();
        if (!data) return badValue();
        {
          std::lock_guard<std::mutex> hold(sourcesLock());
          // An application that has no entry, or a null origin, gets the latest status of any
          // call. The query is itself a call: staticEntry then records its success, so a refused
          // open's condition is told once and the next query answers TWCC_SUCCESS.
          const auto own = origin ? callerStatus().find(origin->Id) : callerStatus().end();
          *static_cast<TW_STATUS*>(data) = own != callerStatus().end() ? own->second : lastStatus();
        }
        return success();
      case DAT_ENTRYPOINT:
        if (msg != MSG_SET) return badProtocol();
        if (!data) return badValue();
        setEntryPoints(*static_cast<TW_ENTRYPOINT*>(data));
        return success();
      default:
        return badProtocol();
    }
  }

  static Result callInstance(Derived& instance, TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF data) {
    // Without the manager's entry no notification could be sent, so no operation, an open
    // included, is run.
    if (!entryPoints().dsmEntry) return failure(TWCC_BUMMER);
    const Result result = instance.guardedCall(origin, dg, dat, msg, data);
    // Stored before the removal below, which may destroy the instance. A DAT_STATUS query also
    // lands here, so its own success replaces the status it has just told.
    instance.m_status.store(result.status);
    const bool closed = msg == MSG_CLOSEDS && result.rc == TWRC_SUCCESS;
    // Only an instance that never opened goes with a failed open: a second
    // open of an open source must not end its session.
    const bool notOpened = msg == MSG_OPENDS && result.rc != TWRC_SUCCESS && instance.state() == Closed;
    // The two flags look at the message alone, so the data group and DAT are tested here: only a
    // real open or close may remove the instance.
    if (dg == DG_CONTROL && dat == DAT_IDENTITY && (closed || notOpened)) {
      // Declared before the lock, so it is destroyed after it: the instance's destructor runs with
      // the mutex free and cannot block other applications or deadlock on the list.
      std::unique_ptr<Derived> gone;
      std::lock_guard<std::mutex> hold(sourcesLock());
      auto& list = sources();
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &instance) {
          gone = std::move(*it);
          list.erase(it);
          break;
        }
      // When the last instance goes, the manager's entry is forgotten. The next open needs a new
      // DAT_ENTRYPOINT first, or it fails with TWCC_BUMMER.
      if (list.empty()) entryPoints().dsmEntry = nullptr;
    }
    return result;
  }

  Result guardedCall(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    struct Guard {
      // The container handle is read once, before the call. The destructor then releases that same
      // handle even if the operation has put another one into the record, and does so on an
      // exception too.
      Guard(bool on, TW_MEMREF data) : handle(on ? static_cast<TW_CAPABILITY*>(data)->hContainer : nullptr) {
        if (handle) guardAppContainer(handle);
      }
      ~Guard() {
        if (handle) unguardAppContainer(handle);
      }
      TW_HANDLE handle;
    } guard(dg == DG_CONTROL && dat == DAT_CAPABILITY && data, data);
    TW_IDENTITY none{};
    try {
      return call(origin ? *origin : none, dg, dat, msg, data);
    } catch (const std::bad_alloc&) {
      return failure(TWCC_LOWMEMORY);
    } catch (...) {
      return failure(TWCC_BUMMER);
    }
  }

  Result control(const TW_IDENTITY& origin, TW_UINT16 dat, Msg msg, void* data) {
    // Tested before the state and the message, so a null record is TWCC_BADVALUE for every control
    // operation on an instance.
    if (!data) return badValue();
    // One snapshot serves all checks of this call, so they cannot disagree when a driver thread
    // changes the state meanwhile.
    const TW_UINT16 s = state();
    switch (dat) {
      case DAT_CAPABILITY: {
        Capability& cap = Capability::fromRecord(*static_cast<TW_CAPABILITY*>(data));
        switch (msg) {
          case MSG_GET:
            return capabilityGet(origin, cap);
          case MSG_GETCURRENT:
            return capabilityGetCurrent(origin, cap);
          case MSG_GETDEFAULT:
            return capabilityGetDefault(origin, cap);
          case MSG_QUERYSUPPORT:
            return capabilityQuerySupport(origin, cap);
          case MSG_SET:
          case MSG_SETCONSTRAINT:
            // The state is tested before the container: a set at state 5 is a sequence error even
            // when its container is missing.
            if (s != Open) return wrongState();
            if (!cap.container()) return badValue();
            return msg == MSG_SET ? capabilitySet(origin, cap) : badProtocol();
          case MSG_RESET:
            return s != Open ? wrongState() : capabilityReset(origin, cap);
          case MSG_RESETALL:
            return s != Open ? wrongState() : capabilityResetAll(origin);
          case MSG_GETHELP:
          case MSG_GETLABEL:
          case MSG_GETLABELENUM:
            // Not served, but still checked: the application gets TWCC_SEQERROR outside state 4
            // and TWCC_BADPROTOCOL in it.
            return s != Open ? wrongState() : badProtocol();
          default:
            return badProtocol();
        }
      }
      case DAT_EVENT:
        if (msg != MSG_PROCESSEVENT) return badProtocol();
        return in(s, Enabled, Xferring) ? eventProcess(origin, *static_cast<TW_EVENT*>(data)) : wrongState();
      case DAT_IDENTITY:
        return identityDispatch(origin, msg, *static_cast<TW_IDENTITY*>(data));
      case DAT_PENDINGXFERS:
        return pendingXfers(origin, msg, *static_cast<TW_PENDINGXFERS*>(data));
      case DAT_SETUPMEMXFER:
        if (msg != MSG_GET) return badProtocol();
        return in(s, Open, XferReady) ? setupMemXferGet(origin, *static_cast<TW_SETUPMEMXFER*>(data))
                                      : wrongState();
      case DAT_SETUPFILEXFER: {
        auto& record = *static_cast<TW_SETUPFILEXFER*>(data);
        switch (msg) {
          case MSG_GET:
            return in(s, Open, XferReady) ? setupFileXferGet(origin, record) : wrongState();
          case MSG_GETDEFAULT:
            return in(s, Open, XferReady) ? setupFileXferGetDefault(origin, record) : wrongState();
          case MSG_SET:
            return in(s, Open, XferReady) ? setupFileXferSet(origin, record) : wrongState();
          case MSG_RESET:
            return s == Open ? setupFileXferReset(origin, record) : wrongState();
          default:
            return badProtocol();
        }
      }
      case DAT_STATUS:
        // Allowed in every state. ThreadStatus gives the calling thread its own latest status, so
        // a window thread's event calls do not hide the error of a transfer thread.
        if (msg != MSG_GET) return badProtocol();
        *static_cast<TW_STATUS*>(data) = m_status.current();
        return success();
      case DAT_USERINTERFACE:
        return userInterface(origin, msg, *static_cast<TW_USERINTERFACE*>(data));
      case DAT_XFERGROUP:
        if (msg == MSG_GET) {
          // Images are the only data group offered, so the answer is constant.
          if (!in(s, Open, XferReady)) return wrongState();
          *static_cast<TW_UINT32*>(data) = DG_IMAGE;
          return success();
        }
        if (msg == MSG_SET) return s == XferReady ? badProtocol() : wrongState();
        return badProtocol();
      case DAT_CUSTOMDSDATA:
        // Here the state goes first, so outside Open even an unlisted message is a sequence error.
        if (s != Open) return wrongState();
        if (msg == MSG_GET) return customDataGet(origin, *static_cast<TW_CUSTOMDSDATA*>(data));
        if (msg == MSG_SET) return customDataSet(origin, *static_cast<TW_CUSTOMDSDATA*>(data));
        return badProtocol();
      case DAT_DEVICEEVENT:
        return msg == MSG_GET ? deviceEventGet(origin) : badProtocol();
      case DAT_FILESYSTEM:
        switch (msg) {
          case MSG_CHANGEDIRECTORY:
          case MSG_CREATEDIRECTORY:
          case MSG_DELETE:
          case MSG_FORMATMEDIA:
          case MSG_RENAME:
          case MSG_COPY:
          case MSG_AUTOMATICCAPTUREDIRECTORY:
            // No file system is offered; the state only decides which of the two refusals is
            // given.
            return s == Open ? badProtocol() : wrongState();
          case MSG_GETCLOSE:
          case MSG_GETFIRSTFILE:
          case MSG_GETNEXTFILE:
            return in(s, Open, XferReady) ? badProtocol() : wrongState();
          default:
            return badProtocol();
        }
      default:
        // DAT_PASSTHRU and DAT_STATUSUTF8 are served in no state; DAT_NULL,
        // DAT_PARENT, the callbacks, DAT_ENTRYPOINT and custom DATs are not ours.
        return badProtocol();
    }
  }

  Result identityDispatch(const TW_IDENTITY& origin, Msg msg, TW_IDENTITY& record) {
    switch (msg) {
      case MSG_GET:
        record = m_identity;
        return success();
      case MSG_OPENDS: {
        // Tested before the identities are written, so a second open leaves those of the running
        // session untouched.
        if (state() != Closed) return wrongState();
        // Both identities are set before the driver is opened, so identityOpenDs and notifications
        // can already use them.
        m_identity = record;
        m_appIdentity = origin;
        Result r = identityOpenDs(origin);
        if (r.rc == TWRC_SUCCESS) setState(Open);
        return r;
      }
      case MSG_CLOSEDS: {
        const TW_UINT16 s = state();
        if (s != Open && s != Enabled) return wrongState();
        // A close while enabled passes through Open first. If identityCloseDs then refuses, the
        // source is left Open, and callInstance keeps the instance.
        if (s == Enabled) setState(Open);
        Result r = identityCloseDs(origin);
        if (r.rc == TWRC_SUCCESS) setState(Closed);
        return r;
      }
      default:
        return badProtocol();
    }
  }

  Result pendingXfers(const TW_IDENTITY& origin, Msg msg, TW_PENDINGXFERS& record) {
    const TW_UINT16 s = state();
    switch (msg) {
      case MSG_GET:
        return in(s, Open, Xferring) ? pendingXfersGet(origin, record) : wrongState();
      case MSG_ENDXFER: {
        if (!in(s, XferReady, Xferring)) return wrongState();
        Result r = pendingXfersEnd(origin, record);
        // The transfer group is always DG_IMAGE here.
        if (r.rc == TWRC_SUCCESS) advance(s, record.Count != 0 ? XferReady : Enabled);
        return r;
      }
      case MSG_RESET: {
        // A page being transferred must be ended with MSG_ENDXFER first: at state 7 a reset is a
        // sequence error.
        if (s != XferReady) return wrongState();
        Result r = pendingXfersReset(origin, record);
        if (r.rc == TWRC_SUCCESS) advance(s, Enabled);
        return r;
      }
      case MSG_STOPFEEDER:
        // Leaves the state as it is; the pages already fed can still be transferred.
        return s == XferReady ? pendingXfersStopFeeder(origin, record) : wrongState();
      default:
        return badProtocol();
    }
  }

  Result userInterface(const TW_IDENTITY& origin, Msg msg, TW_USERINTERFACE& ui) {
    switch (msg) {
      case MSG_DISABLEDS: {
        setState(Enabled);
        Result r = userInterfaceDisable(origin, ui);
        if (r.rc == TWRC_SUCCESS) setState(Open);
        return r;
      }
      case MSG_ENABLEDS: {
        if (state() != Open) return wrongState();
        {
          // Only one application of the process may have the source enabled at a time. The
          // caller's own entry is still Open and so does not block itself. The lock ends before
          // the enable, which may take long.
          std::lock_guard<std::mutex> hold(sourcesLock());
          for (auto& other : sources())
            if (in(other->state(), Enabled, Xferring)) return wrongState();
        }
        Result r = userInterfaceEnable(origin, ui);
        if (r.rc == TWRC_SUCCESS || r.rc == TWRC_CHECKSTATUS) {
          TW_UINT16 expected = Open;
          // Exchanged only from Open, so a state that another thread set during the enable is not
          // overwritten.
          m_state.compare_exchange_strong(expected, Enabled);
          // Without a user interface nobody presses a scan button, so the transfer is announced at
          // once. It must follow the change to Enabled, the only state from which notify accepts
          // MSG_XFERREADY.
          if (!ui.ShowUI) notifyXferReady();
        }
        return r;
      }
      case MSG_ENABLEDSUIONLY: {
        if (state() != Open) return wrongState();
        Result r = userInterfaceEnableUiOnly(origin, ui);
        // Shows settings only, so no transfer is announced and TWRC_CHECKSTATUS does not count as
        // enabled.
        if (r.rc == TWRC_SUCCESS) advance(Open, Enabled);
        return r;
      }
      default:
        return badProtocol();
    }
  }

  Result image(const TW_IDENTITY& origin, TW_UINT16 dat, Msg msg, void* data) {
    // The file transfer takes its target from the setup record, not from data, so it alone may
    // come with a null pointer.
    if (!data && dat != DAT_IMAGEFILEXFER) return badValue();
    const TW_UINT16 s = state();
    switch (dat) {
      case DAT_IMAGEINFO:
        if (msg != MSG_GET) return badProtocol();
        return in(s, XferReady, Xferring) ? imageInfoGet(origin, *static_cast<TW_IMAGEINFO*>(data)) : wrongState();
      case DAT_IMAGELAYOUT: {
        auto& record = *static_cast<TW_IMAGELAYOUT*>(data);
        switch (msg) {
          case MSG_GET:
            return in(s, Open, XferReady) ? imageLayoutGet(origin, record) : wrongState();
          case MSG_GETDEFAULT:
            return in(s, Open, XferReady) ? imageLayoutGetDefault(origin, record) : wrongState();
          case MSG_SET:
            return s == Open ? imageLayoutSet(origin, record) : wrongState();
          case MSG_RESET:
            return s == Open ? imageLayoutReset(origin, record) : wrongState();
          default:
            return badProtocol();
        }
      }
      case DAT_IMAGEMEMXFER: {
        if (msg != MSG_GET) return badProtocol();
        if (!in(s, XferReady, Xferring)) return wrongState();
        Result r = imageMemXferGet(origin, *static_cast<TW_IMAGEMEMXFER*>(data));
        // The first strip moves 6 to 7. Later strips find 7 and leave it there, which is why both
        // states are accepted above. A cancelled or failed strip changes nothing.
        if (r.rc == TWRC_SUCCESS || r.rc == TWRC_XFERDONE) advance(s, Xferring);
        return r;
      }
      case DAT_IMAGENATIVEXFER: {
        if (msg != MSG_GET) return badProtocol();
        // The whole image goes in one call, so a second request at state 7 is refused until
        // MSG_ENDXFER has brought the source back to XferReady.
        if (s != XferReady) return wrongState();
        Result r = imageNativeXferGet(origin, *static_cast<TW_HANDLE*>(data));
        if (r.rc == TWRC_XFERDONE) advance(s, Xferring);
        return r;
      }
      case DAT_IMAGEFILEXFER: {
        if (msg != MSG_GET) return badProtocol();
        if (s != XferReady) return wrongState();
        Result r = imageFileXferGet(origin);
        if (r.rc == TWRC_XFERDONE) advance(s, Xferring);
        return r;
      }
      case DAT_EXTIMAGEINFO:
        if (msg != MSG_GET) return badProtocol();
        // Extended information belongs to the page just transferred, so it is served only between
        // the transfer and its MSG_ENDXFER.
        return s == Xferring ? extImageInfoGet(origin, *static_cast<TW_EXTIMAGEINFO*>(data)) : wrongState();
      case DAT_GRAYRESPONSE:
      case DAT_RGBRESPONSE:
        if (s != Open) return wrongState();
        return badProtocol();
      case DAT_JPEGCOMPRESSION:
      case DAT_PALETTE8:
        // Reading is in sequence in states 4 to 6, changing only in 4. Neither is served, so a
        // right state answers TWCC_BADPROTOCOL.
        if (msg == MSG_GET || msg == MSG_GETDEFAULT) return in(s, Open, XferReady) ? badProtocol() : wrongState();
        if (msg == MSG_SET || msg == MSG_RESET) return s == Open ? badProtocol() : wrongState();
        return badProtocol();
      case DAT_ICCPROFILE:
        if (msg != MSG_GET) return badProtocol();
        return in(s, XferReady, Xferring) ? badProtocol() : wrongState();
      case DAT_IMAGEMEMFILEXFER:
        if (msg != MSG_GET) return badProtocol();
        return s == XferReady ? badProtocol() : wrongState();
      default:
        return badProtocol();
    }
  }

  // No audio is served: the function only chooses between bad value, sequence error and protocol
  // error.
  Result audio(const TW_IDENTITY&, TW_UINT16 dat, Msg msg, void* data) {
    if (!data && dat != DAT_AUDIOFILEXFER) return badValue();
    const TW_UINT16 s = state();
    switch (dat) {
      case DAT_AUDIOFILEXFER:
      case DAT_AUDIONATIVEXFER:
        if (msg != MSG_GET) return badProtocol();
        return s == XferReady ? badProtocol() : wrongState();
      case DAT_AUDIOINFO:
        if (msg != MSG_GET) return badProtocol();
        return in(s, XferReady, Xferring) ? badProtocol() : wrongState();
      default:
        return badProtocol();
    }
  }

  TW_IDENTITY m_identity{};
  // Its Id is the key by which find matches an application to its instance, so it is set before
  // the instance is listed.
  TW_IDENTITY m_appIdentity{};
  ThreadStatus m_status;
  // Written by notifications from the driver's threads too.
  std::atomic<TW_UINT16> m_state{Closed};
};

}  // namespace Twpp
