// The whole TWAIN road (our manager, dornelltwain.ds, the SANE library, the
// driver, an emulated DS-500): native transfer time and memory of an A4
// 600 dpi colour page, and pages per minute of 20 duplex sheets at 300 dpi
// beside scanimage. Run by hand under tests/kx-test-env.sh (see bench/README.md).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "twain_session.h"

namespace {

using namespace ds_test;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) { return std::chrono::duration<double>(clock_type::now() - t).count(); }
// The high-water mark of this process alone, which Linux gives in KiB. It never falls, so a later
// figure includes every earlier peak, and child processes such as scanimage are not in it.
long peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

// Sets a capability to a whole number as a FIX32 value. The container comes from the manager's own
// allocator, whose entry points are fetched first.
TW_UINT16 set_fix(session& s, TW_UINT16 id, int value) {
  TW_ENTRYPOINT e{};
  e.Size = sizeof(e);
  s.manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
  auto* one = static_cast<TW_ONEVALUE*>(e.DSM_MemAllocate(sizeof(TW_ONEVALUE)));
  one->ItemType = TWTY_FIX32;
  const int16_t whole = static_cast<int16_t>(value);
  // A FIX32 begins with its signed 16-bit whole part, so these two bytes carry the value, which
  // must not exceed 32767.
  memcpy(&one->Item, &whole, 2);
  TW_CAPABILITY cap{id, TWON_ONEVALUE, one};
  const TW_UINT16 rc = s.call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  // The container still belongs to the application after MSG_SET, so it is freed here whatever the
  // result.
  e.DSM_MemFree(one);
  return rc;
}

void native_page() {
  kxsim::reset();
  kxsim::plug(fremo_device(1, false, "A4", 600));
  session s;
  s.open_manager();
  if (s.open_source() != TWRC_SUCCESS) return;
  set_fix(s, 0x1118, 600);
  s.set_cap<TW_BOOL>(0x1013, TWTY_BOOL, 0);
  s.enable(false);
  TW_IMAGEINFO info{};
  s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
  // Taken after the image info call, so the difference printed below covers the transfer alone.
  const long before = peak_rss_mb();
  const auto start = clock_type::now();
  TW_HANDLE h = nullptr;
  const TW_UINT16 rc = s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h);
  const double took = seconds_since(start);
  BITMAPINFOHEADER header{};
  // A native transfer hands over a DIB, which begins with this header; without a handle the header
  // stays zero and 0x0 is printed.
  if (h) memcpy(&header, h, sizeof(header));
  printf("native transfer: rc %u, %dx%d %d bits, %u bytes of pixels, %.1f ms, peak RSS %ld MB before, %ld MB after\n",
         rc, header.biWidth, header.biHeight, header.biBitCount, header.biSizeImage, took * 1000, before, peak_rss_mb());
  if (h) s.free_handle(h);
  TW_PENDINGXFERS pending{};
  s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  s.disable();
}

void twenty_sheets() {
  kxsim::reset();
  kxsim::plug(fremo_device(20, true, "A4", 300));
  session s;
  s.open_manager();
  if (s.open_source() != TWRC_SUCCESS) return;
  set_fix(s, 0x1118, 300);
  s.set_cap<TW_UINT16>(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB);
  // The clock starts before the source is enabled, so scanning counts but opening the source does
  // not; the scanimage figure includes its whole process.
  const auto start = clock_type::now();
  s.enable(false);
  int pages = 0;
  // Twenty duplex sheets should give 40 pages; the limit of 100 ends the loop if the source keeps
  // reporting more.
  for (TW_UINT16 count = 1; count != 0 && pages < 100;) {
    TW_IMAGEINFO info{};
    if (s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) break;
    TW_HANDLE h = nullptr;
    if (s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h) == TWRC_XFERDONE) ++pages;
    if (h) s.free_handle(h);
    TW_PENDINGXFERS pending{};
    // Ends this page's transfer and returns the number still waiting; 0 ends the loop, any other
    // value asks for another page.
    s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    count = pending.Count;
  }
  const double took = seconds_since(start);
  printf("TWAIN road: %d pages in %.1f s, %.0f pages per minute, peak RSS %ld MB\n", pages, took, pages * 60 / took,
         peak_rss_mb());
  s.disable();
}

void scanimage_twenty_sheets() {
  const std::string folder = test_root() + "/scanimage/";
  if (system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "sane.d'").c_str()) != 0) return;
  write_file(folder + "sane.d/dll.conf", "rysane\n");
  // scanimage runs as a process of its own, so it gets its emulated device from this file instead
  // of a kxsim::plug call.
  write_file(folder + "scenario.json", nlohmann::json{{"devices", {fremo_device(20, true, "A4", 300)}}}.dump());
  const auto start = clock_type::now();
  const int rc = system(("cd '" + folder + "' && env SANE_CONFIG_DIR='" + folder + "sane.d' LD_LIBRARY_PATH='" +
                         program_folder() + "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder +
                         "scenario.json' KX_TIME_SCALE=0.05 scanimage -d rysane --resolution 300 "
                         "--mode '24-bit colour' --format=pnm --batch=p%03d.pnm > out.txt 2>&1")
                            .c_str());
  const double took = seconds_since(start);
  // The 40 is 20 sheets of two sides, not a count of the files written.
  printf("scanimage: exit %d, 40 pages in %.1f s, %.0f pages per minute\n", rc, took, 40 * 60 / took);
}

}  // namespace

int main() {
  prepare_environment("");
  scanimage_twenty_sheets();
  // Runs before the twenty sheets because the peak never falls: their memory would otherwise hide
  // what the single 600 dpi page adds.
  native_page();
  twenty_sheets();
  kxsim::reset();
  return 0;
}
