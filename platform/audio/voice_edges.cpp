// SPDX-License-Identifier: MIT
#include "platform/audio/voice_edges.h"

#include <numeric>

#include "platform/audio/step_synth.h"

namespace qx {

namespace {
// Output times that repeat within this many phases get a row each.
constexpr uint64_t kMaxExactPhases = 1024;
// Passes per output sample beyond which the pulses under the step are so
// many that the table would take longer to build than the slot path's.
constexpr int kMaxPassesPerSample = 3;
}  // namespace

bool VoiceEdgeShape::Suits(int pass_rate, int output_rate, double stop_hz) {
  return pass_rate >= stop_hz && pass_rate <= kMaxPassesPerSample * output_rate;
}

VoiceEdgeShape::VoiceEdgeShape(const StepShape& step, uint64_t ticks_per_second, int output_rate)
    : reach_(step.reach()),
      // From x = -reach - 1 (the phase just below a whole output) until the
      // last pulse of the first tick has settled: reach + 1 tick + 1.
      width_(2 * step.reach() + 3),
      ticks_per_second_(ticks_per_second),
      output_rate_(uint64_t(output_rate)) {
  const double rho = double(output_rate) / double(ticks_per_second);  // outputs per tick
  const int reach = reach_;
  const auto s = [&step, reach](double x) {
    return x <= -reach ? 0.0 : x >= reach ? 1.0 : step.at(x);
  };
  const auto ds = [&step, reach](double x) {
    return x <= -reach || x >= reach ? 0.0 : step.slope(x);
  };
  const uint64_t g = std::gcd(output_rate_, ticks_per_second);
  period_ = ticks_per_second / g;
  step_ = output_rate_ / g;
  exact_ = period_ <= kMaxExactPhases;
  if (exact_) {
    // On the grid of 1 / period outputs every pulse starts on a point, so
    // the train's response there is the first pulse's plus the response a
    // pass earlier: P(m) = S(m) - S(m - a) + P(m - 5 a), a = step_.
    const int64_t p = int64_t(period_), a = int64_t(step_);
    const int64_t lo = (-reach - 1) * p, hi = int64_t(width_ - reach) * p;
    std::vector<double> train(size_t(hi - lo + 1), 0.0);
    for (int64_t m = lo; m <= hi; ++m) {
      const int64_t earlier = m - kStreams * a;
      train[size_t(m - lo)] = s(double(m) / double(p)) - s(double(m - a) / double(p)) +
                              (earlier >= lo ? train[size_t(earlier - lo)] : 0.0);
    }
    rows_.resize(size_t(period_) * size_t(width_));
    for (int64_t r = 0; r < p; ++r)
      for (int i = 0; i < width_; ++i)
        rows_[size_t(r) * size_t(width_) + size_t(i)] =
            float(train[size_t((i - reach) * p - r - lo)]);
    return;
  }
  // Otherwise the sum of the pulses at each point, with its slope for cubic
  // interpolation, from one output before the first to one after the last.
  const int points = (width_ + 2) * kPointsPerSample + 1;
  rows_.resize(2 * size_t(points));
  const double h = 1.0 / kPointsPerSample;
  for (int k = 0; k < points; ++k) {
    const double x = -reach - 1 + k * h;
    double value = 0, slope = 0;
    for (int j = 0;; ++j) {
      const double start = x - kStreams * j * rho;
      if (start <= -reach) break;
      value += s(start) - s(start - rho);
      slope += ds(start) - ds(start - rho);
    }
    rows_[2 * size_t(k)] = float(value);
    rows_[2 * size_t(k) + 1] = float(slope * h);  // per point spacing
  }
}

void VoiceEdgeShape::add(uint64_t tick, bool rising, float* out) const {
  if (exact_) {
    const float* row = &rows_[size_t(tick * step_ % period_) * size_t(width_)];
    if (rising)
      for (int i = 0; i < width_; ++i) out[i] += row[i];
    else
      for (int i = 0; i < width_; ++i) out[i] -= row[i];
    return;
  }
  // Output first + i lies at x = i - reach - frac from the edge, point
  // (i + 1 - frac) * kPointsPerSample of the table: the same fraction t
  // between points for every i.
  const uint64_t scaled = tick * output_rate_;
  const double frac = double(scaled % ticks_per_second_) / double(ticks_per_second_);
  const double f = frac * kPointsPerSample;
  const int c = int(f) + (double(int(f)) < f ? 1 : 0);  // ceil
  const double t = c - f, t2 = t * t, t3 = t2 * t;
  const float w0 = float(2 * t3 - 3 * t2 + 1), w1 = float(t3 - 2 * t2 + t),
              w2 = float(3 * t2 - 2 * t3), w3 = float(t3 - t2);
  const float sign = rising ? 1.0f : -1.0f;
  for (int i = 0; i < width_; ++i) {
    const float* p = &rows_[2 * size_t(kPointsPerSample * (i + 1) - c)];
    out[i] += sign * (((p[0] * w0 + p[1] * w1) + p[2] * w2) + p[3] * w3);
  }
}

}  // namespace qx
