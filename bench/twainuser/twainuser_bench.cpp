// Pages per minute through the TWAIN application library (our manager,
// dornelltwain.ds, the SANE library, the driver, an emulated DS-500) beside
// scanimage on the same scenario and options (A4, 300 dpi, colour, duplex).
// Run by hand under tests/kx-test-env.sh (see bench/README.md).
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "road_bench.h"

namespace {

using namespace road_bench;
const int sheets = 20;
const int dpi = 300;

// Linux counts ru_maxrss in kilobytes, so dividing by 1024 gives megabytes. It is the highest
// value since the process began, so it also covers work done before the measured scan.
long peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Shared by the library's callbacks and the thread that waits for the scan. Both callbacks take
// the lock, and self carries the object's address because static functions have no this.
struct counter {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    int pages = 0;
    KxImageInfo first{};
    static void event(KxTwainDS, uint32_t e, void* self) {
        auto* c = static_cast<counter*>(self);
        std::lock_guard<std::mutex> hold(c->lock);
        if (e == 2) {
            c->done = true;
            c->ended.notify_all();
        }
    }
    static void image(KxTwainDS, KxImage image, void* self) {
        auto* c = static_cast<counter*>(self);
        std::lock_guard<std::mutex> hold(c->lock);
        // The count before the increment is 0 for the first page alone, so first keeps that page's
        // size and type.
        if (c->pages++ == 0) KxBase_GetImageInfo(image, &c->first);
    }
};

void through_the_library() {
    kxsim::reset();
    kxsim::plug(fremo_device(sheets, true, "A4", dpi));
    KxTwainDSM dsm = nullptr;
    KxTwainDS ds = nullptr;
    if (KxTwain_CreateDSM(reinterpret_cast<KxTwainWindow>(1), &dsm) != 0) {
        printf("the manager does not open\n");
        return;
    }
    // The scheme is saved through an open source, which is then closed and opened again before the
    // scan. The first failing step ends the chain.
    if (KxTwain_CreateDS(dsm, 0, &ds) != 0 || KxTwain_OpenDS(ds) != 0 || !save_scheme(ds, dpi) ||
        KxTwain_CloseDS(ds) != 0 || KxTwain_OpenDS(ds) != 0) {
        printf("the source does not open with the scheme for %d dpi\n", dpi);
        KxTwain_DestroyDS(ds);
        KxTwain_DestroyDSM(dsm);
        return;
    }
    counter c;
    const auto start = clock_type::now();
    KxTwain_EnableDS(ds, 0, reinterpret_cast<KxTwainWindow>(1), counter::event, &c, counter::image, &c);
    {
        std::unique_lock<std::mutex> hold(c.lock);
        // The predicate is tested under the lock before waiting, so an end event that came before
        // this line is not missed, and a spurious wakeup does not end the wait.
        c.ended.wait_for(hold, std::chrono::minutes(10), [&] { return c.done; });
    }
    const double took = seconds_since(start);
    // For example, 40 pages in 30 s give 40 * 60 / 30 = 80 pages per minute.
    printf("TWAIN application library: %d pages of %ux%u (type %u) in %.1f s, %.0f pages per minute, peak RSS %ld MB\n",
           c.pages, c.first.width, c.first.height, c.first.type, took, c.pages * 60 / took, peak_rss_mb());
    // The source goes before the manager it was created from, and c, whose address the callbacks
    // hold, outlives both calls.
    KxTwain_DestroyDS(ds);
    KxTwain_DestroyDSM(dsm);
}

}  // namespace

int main() {
    prepare_environment("");
    through_scanimage(sheets, dpi);
    through_the_library();
    kxsim::reset();
    return 0;
}
