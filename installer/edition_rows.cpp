// Compiled-in rows of the installer helpers, one per edition.
//
// Program files are the names the editions install on Linux: the Windows
// names without ".exe", and this edition's own main program "DornellScan2".
// GUIDs, AppIds and product codes are placeholders of this build.
#include "edition_rows.h"

#include <map>

namespace kx::installer {

// Maps an edition marker found in a helper's command line to compiled-in data for that edition.
// choose_edition turns the joined arguments into a marker or "", and that result is the key for
// both row tables. The two lookups differ on a miss: prior_sweep_row answers nullptr, which
// prior_sweep takes as nothing to do, while fresh_probe_row falls back to the default row. The
// tables are function-local statics, so the pointers and references handed out stay valid after
// the call.
const std::vector<std::string>& edition_markers() {
    static const std::vector<std::string> markers = {
        "OEM_QUORBIT", "OEM_OMBREL", "OEM_FENNOR", "OEM_RAVENTO",
        "OEM_TOLBIN",  "OEM_NEUTRAL", "OEM_NORRA",
    };
    return markers;
}

std::string choose_edition(const std::string& command_line) {
    // Marker order decides, not the position in the text: "OEM_NORRA OEM_FENNOR" gives OEM_FENNOR,
    // which stands earlier in the list.
    for (const auto& marker : edition_markers()) {
        if (command_line.find(marker) != std::string::npos) {
            return marker;
        }
    }
    return "";
}

const prior_row* prior_sweep_row(const std::string& edition) {
    // Folder and shortcut begin with "/" because prior_sweep appends them directly to a base
    // folder.
    static const std::map<std::string, prior_row> rows = {
        {"OEM_QUORBIT",
         {"InstallShield_{6A1E2C53-0B7D-4E3A-9C41-51D2A0F3B701}", "SelvaneScan",
          "/Quorbit科技股份有限公司", "/SelvaneScan.desktop",
          "{6A1E2C53-0B7D-4E3A-9C41-51D2A0F3B7A1}", "{6A1E2C53-0B7D-4E3A-9C41-51D2A0F3B7A1}"}},
        {"OEM_OMBREL",
         {"InstallShield_{3F0B7D12-6C4E-4A59-8E27-90C1B5D4E602}", "PelmarScan", "/PelMar",
          "/PelmarScan.desktop", "{3F0B7D12-6C4E-4A59-8E27-90C1B5D4E6A2}",
          "{3F0B7D12-6C4E-4A59-8E27-90C1B5D4E6A2}"}},
        {"",
         {"InstallShield_{9D4C61E8-2A3F-47B0-B5D6-0E8F1A2C3D03}", "TavrinScan", "/VelkoraChina",
          "/TavrinScan.desktop", "{9D4C61E8-2A3F-47B0-B5D6-0E8F1A2C3DA3}",
          "{9D4C61E8-2A3F-47B0-B5D6-0E8F1A2C3DB3}"}},
    };
    const auto it = rows.find(edition);
    return it == rows.end() ? nullptr : &it->second;
}

const probe_row& fresh_probe_row(const std::string& edition) {
    static const std::map<std::string, probe_row> rows = {
        {"OEM_QUORBIT", {"{0C2B8E41-5D7A-4F16-A3E9-7B6D1C0E9F11}_is1", "SelvaneScan"}},
        {"OEM_OMBREL", {"{1D3C9F52-6E8B-4027-B4FA-8C7E2D1FA022}_is1", "PelmarScan"}},
        {"OEM_FENNOR", {"{2E4DA063-7F9C-4138-C50B-9D8F3E20B133}_is1", "WistrelScan"}},
        {"OEM_RAVENTO", {"{3F5EB174-80AD-4249-D61C-AE9A4F31C244}_is1", "DornellScan2"}},
        {"OEM_TOLBIN", {"{406FC285-91BE-435A-E72D-BFAB5042D355}_is1", "PevraScan"}},
        {"OEM_NEUTRAL", {"{5170D396-A2CF-446B-F83E-C0BC6153E466}_is1", "SorvikScan"}},
        {"OEM_NORRA", {"{6281E4A7-B3D0-457C-094F-D1CD7264F577}_is1", "NORRA SCAN"}},
        {"", {"{7392F5B8-C4E1-468D-1A50-E2DE8375A688}_is1", "TavrinScan"}},
    };
    const auto it = rows.find(edition);
    // The "" row must stay in the table, since at("") throws without it.
    return it == rows.end() ? rows.at("") : it->second;
}

}  // namespace kx::installer
