// SPDX-License-Identifier: MIT
#include "platform/audio/step_synth.h"

#include <cmath>
#include <cstddef>

#include "platform/audio/fir_design.h"

namespace qx {

StepShape::StepShape(int output_rate, double pass_hz, double clean_hz, double attenuation_db) {
  // Sampled at the output rate, what lies above it less clean_hz folds into
  // the clean band.
  const KaiserLowPass f =
      DesignKaiserLowPass(pass_hz, output_rate - clean_hz, output_rate, attenuation_db);
  reach_ = f.taps / 2;
  const int n = 2 * reach_ * kPointsPerSample;
  const double h = 1.0 / kPointsPerSample;
  // The integral between points by five-point Gauss-Legendre: exact far
  // beyond the precision of the samples.
  static constexpr double kNode[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                                      0.5384693101056831, 0.9061798459386640};
  static constexpr double kWeight[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                        0.4786286704993665, 0.2369268850561891};
  std::vector<double> value(size_t(n) + 1), slope(size_t(n) + 1);
  double integral = 0;
  for (int i = 0; i <= n; ++i) {
    const double x = -reach_ + i * h;
    value[size_t(i)] = integral;
    slope[size_t(i)] = f.at(x);
    if (i == n) break;
    for (int k = 0; k < 5; ++k) integral += h / 2 * kWeight[k] * f.at(x + h / 2 * (1 + kNode[k]));
  }
  points_.resize(2 * (size_t(n) + 2));
  for (int i = 0; i <= n; ++i) {
    points_[2 * size_t(i)] = value[size_t(i)] / integral;          // rises from 0 to exactly 1
    points_[2 * size_t(i) + 1] = slope[size_t(i)] / integral * h;  // per point spacing
  }
  points_[2 * size_t(n) + 2] = 1;  // beyond the end, for x just below reach
  points_[2 * size_t(n) + 3] = 0;
}

double StepShape::at(double x) const {
  const double u = (x + reach_) * kPointsPerSample;
  const int i = int(u);
  const double t = u - i, t2 = t * t, t3 = t2 * t;
  const double* p = &points_[2 * size_t(i)];
  return p[0] * (2 * t3 - 3 * t2 + 1) + p[1] * (t3 - 2 * t2 + t) + p[2] * (3 * t2 - 2 * t3) +
         p[3] * (t3 - t2);
}

double StepShape::slope(double x) const {
  const double u = (x + reach_) * kPointsPerSample;
  const int i = int(u);
  const double t = u - i, t2 = t * t;
  const double* p = &points_[2 * size_t(i)];
  return (p[0] * (6 * t2 - 6 * t) + p[1] * (3 * t2 - 4 * t + 1) + p[2] * (6 * t - 6 * t2) +
          p[3] * (3 * t2 - 2 * t)) *
         kPointsPerSample;
}

float StepSynth::at(const StepShape& shape, int64_t n) {
  const double reach = shape.reach();
  const double t = double(n);
  while (count_ > 0 && times_[head_] <= t - reach) {
    base_ += deltas_[head_];
    head_ = (head_ + 1) % kMaxSteps;
    --count_;
  }
  if (count_ == 0) {
    base_ = level_;  // exactly, whatever the rounding of the sum of changes
    return base_;
  }
  double sum = base_;
  for (int k = 0, slot = head_; k < count_; ++k, slot = (slot + 1) % kMaxSteps) {
    const double x = t - times_[slot];
    if (x <= -reach) break;
    sum += deltas_[slot] * shape.at(x);
  }
  return float(sum);
}

}  // namespace qx
