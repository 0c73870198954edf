// The language-change listeners, called without the list's lock.
#include "notify_list.h"

#include <vector>

namespace kx::lang {
namespace {

// The listeners this thread is calling now, so that a notification that
// removes itself does not wait for its own return.
thread_local std::vector<const void*> calls_on_this_thread;

bool called_here(const void* l) {
    for (const void* p : calls_on_this_thread) {
        if (p == l) {
            return true;
        }
    }
    return false;
}

}  // namespace

notify_list& notify_list::instance() {
    static notify_list* list = new notify_list;  // outlives other libraries' static destructors
    return *list;
}

int notify_list::add(lang_changed_notify fn) {
    if (!fn) {
        return LANG_ERR_INVALID_ARG;
    }
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& l : listeners_) {
        if (l.fn == fn && l.active) {
            return LANG_ERR_OK;
        }
    }
    listeners_.push_back(listener{fn});
    return LANG_ERR_OK;
}

int notify_list::remove(lang_changed_notify fn) {
    if (!fn) {
        return LANG_ERR_INVALID_ARG;
    }
    std::unique_lock<std::mutex> hold(lock_);
    for (auto& l : listeners_) {
        if (l.fn != fn || !l.active) {
            continue;
        }
        l.active = false;
        if (!called_here(&l)) {
            ++l.waiters;  // keeps the entry alive while this removal waits
            idle_.wait(hold, [&] { return l.calls == 0; });
            --l.waiters;
        }
        drop_finished();
        return LANG_ERR_OK;
    }
    return LANG_ERR_NOT_FOUND;
}

void notify_list::drop_finished() {
    listeners_.remove_if([](const listener& l) { return !l.active && l.calls == 0 && l.waiters == 0; });
}

void notify_list::notify_all(int cp) {
    std::unique_lock<std::mutex> hold(lock_);
    std::vector<listener*> round;
    for (auto& l : listeners_) {
        if (l.active) {
            ++l.calls;  // keeps the entry alive until its call is done
            round.push_back(&l);
        }
    }
    for (listener* l : round) {
        if (l->active) {
            const lang_changed_notify fn = l->fn;
            calls_on_this_thread.push_back(l);
            hold.unlock();
            fn(cp);
            hold.lock();
            calls_on_this_thread.pop_back();
        }
        --l->calls;
        idle_.notify_all();
    }
    drop_finished();
}

}  // namespace kx::lang
