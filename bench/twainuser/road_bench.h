// What the benches of the TWAIN road share: the device's scheme for a resolution, and scanimage timed on the same scenario.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "KxTwain.h"
#include "scanner_cfg.h"
#include "scheme_paths.h"
#include "twain_session.h"

namespace road_bench {

using namespace ds_test;
using clock_type = std::chrono::steady_clock;

inline double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// The library offers no capability of its own: an application's user picks
// the options in the source's settings window, which saves them as the
// device's current scheme, applied whenever the source opens. This writes the
// scheme that window would save for A4 at the given resolution.
inline bool save_scheme(KxTwainDS ds, int dpi) {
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

// Duplex A4 colour sheets of the emulated DS-500 through scanimage into PNM files.
inline void through_scanimage(int sheets, int dpi) {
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

}  // namespace road_bench
