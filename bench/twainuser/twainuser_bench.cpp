// Pages per minute through the TWAIN application library (our manager,
// dornelltwain.ds, the SANE library, the driver, an emulated DS-500) beside
// scanimage on the same scenario and options (A4, 300 dpi, colour, duplex).
// Run by hand under tests/kx-test-env.sh (see bench/README.md).
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "KxTwain.h"
#include "scanner_cfg.h"
#include "scheme_paths.h"
#include "twain_session.h"

namespace {

using namespace ds_test;
using clock_type = std::chrono::steady_clock;
const int sheets = 20;
const int dpi = 300;

double seconds_since(clock_type::time_point t) { return std::chrono::duration<double>(clock_type::now() - t).count(); }

long peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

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
        if (c->pages++ == 0) KxBase_GetImageInfo(image, &c->first);
    }
};

// The library offers no capability of its own: an application's user picks
// the options in the source's settings window, which saves them as the
// device's current scheme, applied whenever the source opens. This writes the
// scheme that window would save for A4 at 300 dpi.
bool save_scheme(KxTwainDS ds) {
    char name[256] = {};
    KxTwainDeviceCustomInfo info{};
    if (KxTwain_GetDSDeviceName(ds, name, sizeof name) != 0 || KxTwain_GetDSDeviceCustomInfo(ds, &info) != 0) {
        return false;
    }
    const std::string folder = gb::scheme_config_folder();
    gb::ref_ptr<gb::scanner_cfg> store(new gb::scanner_cfg(gb::store_form::nested));
    store->load_file((folder + gb::scheme_file_stem(name, info.pid) + ".cfg").c_str());
    gb::ref_ptr<gb::sane_config_schm> scheme(store->new_scheme());
    const int32_t resolution = dpi;
    scheme->set_config("resolution", &resolution, sizeof resolution, false);
    scheme->set_config("paper", "A4", 3, false);
    KxBase_CreateDir(folder.c_str());
    return store->save() == 0;
}

void through_the_library() {
    kxsim::reset();
    kxsim::plug(fremo_device(sheets, true, "A4", dpi));
    KxTwainDSM dsm = nullptr;
    KxTwainDS ds = nullptr;
    if (KxTwain_CreateDSM(reinterpret_cast<KxTwainWindow>(1), &dsm) != 0) {
        printf("the manager does not open\n");
        return;
    }
    if (KxTwain_CreateDS(dsm, 0, &ds) != 0 || KxTwain_OpenDS(ds) != 0 || !save_scheme(ds) ||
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
        c.ended.wait_for(hold, std::chrono::minutes(10), [&] { return c.done; });
    }
    const double took = seconds_since(start);
    printf("TWAIN application library: %d pages of %ux%u (type %u) in %.1f s, %.0f pages per minute, peak RSS %ld MB\n",
           c.pages, c.first.width, c.first.height, c.first.type, took, c.pages * 60 / took, peak_rss_mb());
    KxTwain_DestroyDS(ds);
    KxTwain_DestroyDSM(dsm);
}

void through_scanimage() {
    const std::string folder = test_root() + "/scanimage/";
    if (system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "sane.d'").c_str()) != 0) return;
    write_file(folder + "sane.d/dll.conf", "rysane\n");
    write_file(folder + "scenario.json", nlohmann::json{{"devices", {fremo_device(sheets, true, "A4", dpi)}}}.dump());
    const auto start = clock_type::now();
    const int rc = system(("cd '" + folder + "' && env SANE_CONFIG_DIR='" + folder + "sane.d' LD_LIBRARY_PATH='" +
                           program_folder() + "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder +
                           "scenario.json' KX_TIME_SCALE=0.05 scanimage -d rysane --mode '24-bit colour' --page Duplex"
                           " --paper A4 --resolution " + std::to_string(dpi) + " --format=pnm --batch=p%03d.pnm"
                           " > out.txt 2>&1")
                              .c_str());
    const double took = seconds_since(start);
    // The first page's size from its header ("P6", a comment line, "width height").
    int width = 0, height = 0;
    std::istringstream header(read_file(folder + "p001.pnm").substr(0, 64));
    for (std::string line; std::getline(header, line);) {
        if (line.empty() || line[0] == '#' || line == "P6") continue;
        std::istringstream(line) >> width >> height;
        break;
    }
    printf("scanimage (same options): exit %d, %d pages of %dx%d in %.1f s, %.0f pages per minute\n", rc, 2 * sheets,
           width, height, took, 2 * sheets * 60 / took);
}

}  // namespace

int main() {
    prepare_environment("");
    through_scanimage();
    through_the_library();
    kxsim::reset();
    return 0;
}
