// SPDX-License-Identifier: MIT
// The mixer's slots seen as five streams, one for each slot of a pass: a
// stream is high one tick in five while its voice's bit is set. The rendering
// is linear, so its output is the sum of what each stream's edges give: when
// a stream turns on at a tick, the output gains the band-limited response to
// a train of one-tick pulses from there on, which settles to a fifth of a
// full step within a few output samples once the pass rate's carrier lies in
// the stop band. Tabulated once, an edge costs a few dozen additions, where
// filtering the slots costs a dot product at every output sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class StepShape;

class VoiceEdgeShape {
 public:
  static constexpr int kStreams = 5;  // slots in a pass
  // Whether a pass rate suits: its carrier (and so every harmonic of it)
  // lies at or above `stop_hz`, where the step is stopped, and passes are
  // not so short that the table takes long to build.
  static bool Suits(int pass_rate, int output_rate, double stop_hz);

  VoiceEdgeShape(const StepShape& step, uint64_t ticks_per_second, int output_rate);

  // Outputs an edge touches: from first_output(tick) on, width() of them;
  // after them the stream's fifth of a step is held.
  int width() const { return width_; }
  int64_t first_output(uint64_t tick) const {
    return int64_t(tick * output_rate_ / ticks_per_second_) - reach_;
  }
  // Adds the response to a stream turning on (rising) or off at `tick` to
  // out[0 .. width()), out[0] being output first_output(tick).
  void add(uint64_t tick, bool rising, float* out) const;
  size_t table_bytes() const { return rows_.size() * sizeof(float); }
  // Whether each phase has its own row (an edge then costs one addition an
  // output, else a cubic interpolation).
  bool exact() const { return exact_; }

 private:
  static constexpr int kPointsPerSample = 32;  // when output times never repeat
  int reach_ = 0;
  int width_ = 0;
  uint64_t ticks_per_second_ = 1, output_rate_ = 1;
  // Exact: tick t lies at t * step_ / period_ outputs, and each of the period_
  // phases has its own row; otherwise value and slope at kPointsPerSample
  // points per output, from one output before the first.
  bool exact_ = false;
  uint64_t period_ = 1, step_ = 0;
  std::vector<float> rows_;
};

}  // namespace qx
