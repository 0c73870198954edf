// Timing, statistics and outside-program helpers of the peer comparison.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace kx::bench {

double now_ms();

// The median wall time of runs calls; prepare (untimed) runs before each call.
double median_ms(int runs, const std::function<void()>& prepare, const std::function<void()>& work);

// Runs a shell command, returns its stdout and stderr together; the wall time
// of the whole process lands in ms.
std::string run_command(const std::string& command, double* ms = nullptr);

struct stats {
  double mean = 0;
  double median = 0;
  double p95 = 0;
  double max = 0;
  size_t n = 0;
};
stats summarise(std::vector<double> values);

// Area of the intersection over the area of the union of two convex quads.
double quad_iou(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b);

// An angle difference folded into (-45, 45]: a quarter turn of the paper is
// the same skew with width and height exchanged.
double fold_quarter(double degrees);

}  // namespace kx::bench
