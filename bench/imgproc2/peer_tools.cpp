// Timing, statistics and outside-program helpers of the peer comparison.
#include "peer_tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace kx::bench {

// The steady clock's epoch is arbitrary, so only differences between two calls mean anything.
double now_ms() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

// prepare may be an empty function. With runs at 0 the list stays empty and the result is 0.
double median_ms(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    const double start = now_ms();
    work();
    times.push_back(now_ms() - start);
  }
  return summarise(times).median;
}

// The pipe is read to its end before pclose, as a child with much output would otherwise block on
// a full pipe. The time includes starting the shell.
std::string run_command(const std::string& command, double* ms) {
  const double start = now_ms();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  if (ms) *ms = now_ms() - start;
  return output;
}

// Takes a copy because it sorts. An empty list gives all zeros.
stats summarise(std::vector<double> values) {
  stats s;
  s.n = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
  s.median = values.size() % 2 ? values[values.size() / 2]
                               : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
  // Nearest rank.
  const size_t rank = static_cast<size_t>(std::ceil(0.95 * values.size()));
  // For 10 values the rank is ceil(9.5) = 10, so p95 is the largest one.
  s.p95 = values[std::max<size_t>(rank, 1) - 1];
  s.max = values.back();
  return s;
}

// The hulls put the corners in order, so callers may pass them in any order. Unit squares
// overlapping by half give 0.5 / 1.5 = 0.33.
double quad_iou(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
  std::vector<cv::Point2f> ha;
  std::vector<cv::Point2f> hb;
  cv::convexHull(a, ha);
  cv::convexHull(b, hb);
  std::vector<cv::Point2f> common;
  const double inter = cv::intersectConvexConvex(ha, hb, common, true);
  const double uni = cv::contourArea(ha) + cv::contourArea(hb) - inter;
  return uni > 0 ? inter / uni : 0;
}

// fmod keeps the sign, so both ends need a check: 46 becomes -44 and -45 becomes 45.
double fold_quarter(double degrees) {
  double d = std::fmod(degrees, 90.0);
  if (d > 45) d -= 90;
  if (d <= -45) d += 90;
  return d;
}

}  // namespace kx::bench
