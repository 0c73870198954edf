// Times making and checking the administrator's credential at the edition's round count.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "admin/AdminCredential.h"
#include "admin/edition_settings.h"

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  // Made once, outside the timed loop, so the samples cover verification only.
  const AdminCredential credential = makeAdminCredential(QStringLiteral("pelbrink"));
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // Even rounds try the wrong password and odd ones the right one, five against four, so both
    // outcomes enter the median.
    const bool right = verifyAdminPassword(credential, QString::fromLatin1(i % 2 ? "pelbrink" : "wrong-one"));
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // A wrong answer ends the program with 1 before any times are printed.
    if (right != (i % 2 == 1)) return 1;
  }
  std::sort(times.begin(), times.end());
  std::printf("rounds %u: verify median %.1f ms, min %.1f ms, max %.1f ms\n", adminPasswordIterations(),
              times[times.size() / 2], times.front(), times.back());
  return 0;
}
