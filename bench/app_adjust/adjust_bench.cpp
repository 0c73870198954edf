// Times of a slider move in the adjustment dialog and of the side panel's page work, A4 300 dpi colour.
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "editor/Dialog_ImgProc_Adjust.h"
#include "editor/page_adjust.h"
#include "resources/app_resources.h"
#include "views/KxImgView.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Median and largest of n runs, in ms.
void report(const char* what, int n, const std::function<void(int)>& run) {
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    const auto start = Clock::now();
    run(i);
    times.push_back(ms(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  std::printf("| %s | %.1f ms | %.1f ms |\n", what, times[times.size() / 2], times.back());
}

// A4 at 300 dpi: a colour gradient with dark text-like bars.
OwnedImage a4Page() {
  const int w = 2480, h = 3508;
  KxImage image = nullptr;
  if (KxBase_CreateImage(w, h, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image) != 0) return nullptr;
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = data + size_t(y) * info.widthStep + 3 * size_t(x);
      const bool bar = (y / 30) % 3 == 1 && (x / 40) % 6 != 5 && x > 200 && x < w - 200;
      p[0] = bar ? 20 : uint8_t(200 + 50 * x / w);
      p[1] = bar ? 25 : uint8_t(210 + 40 * y / h);
      p[2] = bar ? 30 : 230;
    }
  return OwnedImage(image);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  initAppResources();
  OwnedImage page = a4Page();
  if (!page) return 1;

  std::printf("| step | median | largest |\n|---|---|---|\n");
  report("dialog made (page copied, preview copy scaled)", 5,
         [&](int) { Dialog_ImgProc_Adjust dialog(page.get()); });

  Dialog_ImgProc_Adjust dialog(page.get());
  dialog.findChild<QCheckBox*>("cbtn_preview")->setChecked(true);
  dialog.show();
  QApplication::processEvents();
  auto* brightness = dialog.findChild<QSpinBox*>("spin_brightness");
  QWidget* after = dialog.findChild<QWidget*>("view_after");
  report("slider move, preview only (after view repainted)", 40, [&](int i) {
    brightness->setValue(i % 2 ? 30 + i : -30 - i);
    after->repaint();
  });
  dialog.findChild<QCheckBox*>("cbtn_applyImg")->setChecked(true);
  report("slider move with \"Apply to image\" (whole page adjusted too)", 20, [&](int i) {
    brightness->setValue(i % 2 ? 30 + i : -30 - i);
    after->repaint();
  });

  // What a preview on the whole page would cost: the page adjusted and
  // handed to a viewer of the preview's size, which scales it for painting.
  KxImgView whole;
  whole.resize(after->size());
  whole.show();
  report("for comparison: one preview made from the whole page", 10, [&](int i) {
    OwnedImage adjusted = adjustedCopy(page.get(), 20 + i, 0, 1.0);
    whole.setImage(adjusted.get());
    whole.repaint();
  });

  report("side panel page work: copy + adjust", 10,
         [&](int i) { adjustedCopy(page.get(), 20 + i, 10, 0.8, false); });
  report("side panel page work: copy + adjust + Enhance Text", 10,
         [&](int i) { adjustedCopy(page.get(), 20 + i, 10, 0.8, true); });
  return 0;
}
