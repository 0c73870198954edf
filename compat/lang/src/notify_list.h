// The language-change notifications. Calls run without the list's lock, so a
// notification may use the library (or remove itself); removal from another
// thread waits for the call in progress, so a removed function is never
// called afterwards.
#pragma once

#include <condition_variable>
#include <list>
#include <mutex>

#include "lang.h"

namespace kx::lang {

class notify_list {
public:
    static notify_list& instance();

    int add(lang_changed_notify fn);
    int remove(lang_changed_notify fn);
    void notify_all(int cp);

private:
    struct listener {
        lang_changed_notify fn;
        bool active = true;
        int calls = 0;    // calls in progress
        int waiters = 0;  // removals waiting for those calls
    };

    void drop_finished();

    std::mutex lock_;
    std::condition_variable idle_;
    std::list<listener> listeners_;  // stable addresses while calls run
};

}  // namespace kx::lang
