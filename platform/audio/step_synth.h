// SPDX-License-Identifier: MIT
// Level changes at exact times, rendered band-limited at the output rate: the tone
// generator's edges and the speaker switched by the port. Each change adds
// the low-pass filter's step response centred on its time, so an edge
// between two output samples sounds where it is and nothing folds back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

// The step response, tabulated with its slope for cubic interpolation.
class StepShape {
 public:
  StepShape(int output_rate, double pass_hz, double clean_hz, double attenuation_db);
  // Half its length in output samples: 0 before -reach(), 1 after reach().
  int reach() const { return reach_; }
  size_t table_bytes() const { return points_.size() * sizeof(double); }
  // The response at x output samples after the step, |x| < reach(), and its
  // slope (per output sample).
  double at(double x) const;
  double slope(double x) const;

 private:
  static constexpr int kPointsPerSample = 32;
  int reach_ = 0;
  std::vector<double> points_;  // value and slope per point
};

// The pending level changes of one signal.
class StepSynth {
 public:
  static constexpr int kMaxSteps = 2048;

  // Changes the level at `time` (output samples, never earlier than the last change).
  void step_to(double time, float level) {
    if (level == level_) return;
    const int slot = (head_ + count_) % kMaxSteps;
    times_[slot] = time;
    deltas_[slot] = level - level_;
    ++count_;
    level_ = level;
  }
  float level() const { return level_; }
  // Nothing pending and nothing held: the signal is 0 from now on.
  bool quiet() const { return count_ == 0 && level_ == 0.0f; }
  // Nothing pending: the signal is level() from now on.
  bool steady() const { return count_ == 0; }
  // The signal at output sample n (n never decreasing); changes that lie
  // wholly in the past are folded into the held level.
  float at(const StepShape& shape, int64_t n);
  void reset(float level) { head_ = count_ = 0, base_ = level_ = level; }

 private:
  double times_[kMaxSteps] = {};
  float deltas_[kMaxSteps] = {};
  int head_ = 0;
  int count_ = 0;
  float base_ = 0;   // level before the oldest pending change
  float level_ = 0;  // level after the newest
};

}  // namespace qx
