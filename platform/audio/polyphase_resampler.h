// SPDX-License-Identifier: MIT
// The second stage of the speaker's rendering: samples at any rate become
// the output rate. Output times are exact fractions of the input's sample period;
// when they repeat within a few hundred phases each phase has its own row of
// coefficients, otherwise a finely spaced table is interpolated between its
// two nearest rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class PolyphaseResampler {
 public:
  static constexpr int kLanes = 8;  // rows padded to whole groups of lanes

  // Input sample m stands for the time (ticks_per_sample m + centre_half_ticks
  // / 2) ticks, with ticks_per_second ticks a second; output n for n
  // ticks_per_second / output_rate ticks.
  PolyphaseResampler(uint64_t ticks_per_second, int ticks_per_sample, int64_t centre_half_ticks,
                     int output_rate, double pass_hz, double clean_hz, double attenuation_db);

  // Where output n lies: its first input sample and the phase after it.
  struct Position {
    int64_t first = 0;  // input sample under the first tap
    uint64_t rest = 0;  // phase as a fraction of denominator_
    int row = 0;        // with exact phases: the row of that phase
  };
  Position at(int64_t n) const;
  void advance(Position& p) const {
    p.rest += step_rest_;
    const bool carry = p.rest >= denominator_;
    p.first += step_whole_ + int64_t(carry);
    if (carry) p.rest -= denominator_;
    p.row += row_step_;
    if (p.row >= phases_) p.row -= phases_;
  }
  void advance(Position& p, int64_t outputs) const;
  // How many outputs from output 0 on have all their inputs below input `end`.
  int64_t outputs_before(int64_t end) const;
  int taps() const { return taps_; }      // input samples under the filter
  bool exact() const { return exact_; }   // a row for each phase, or two rows interpolated
  int stride() const { return stride_; }  // inputs read: taps() and zeros after
  size_t table_bytes() const { return rows_.size() * sizeof(float); }

  // Output at p from the inputs first .. first + taps() - 1 at `inputs`.
  float output(const float* inputs, const Position& p) const {
    if (exact_) return Dot(inputs, &rows_[size_t(p.row) * size_t(stride_)], stride_);
    const double scaled = double(p.rest) * phase_scale_;
    const int row = int(scaled);
    const float w = float(scaled - row);
    const float* h = &rows_[size_t(row) * size_t(stride_)];
    const float a = Dot(inputs, h, stride_), b = Dot(inputs, h + stride_, stride_);
    return a + w * (b - a);
  }

  // Eight independent sums added in one fixed order: the compiler may keep
  // them in vector registers, and every build gives the same samples.
  static float Dot(const float* x, const float* h, int n) {
    float lane[kLanes] = {};
    for (int i = 0; i < n; i += kLanes)
      for (int l = 0; l < kLanes; ++l) lane[l] += x[i + l] * h[i + l];
    return Sum(lane);
  }
  static float Sum(const float* lane) {
    return ((lane[0] + lane[4]) + (lane[1] + lane[5])) +
           ((lane[2] + lane[6]) + (lane[3] + lane[7]));
  }

 private:
  int taps_ = 0;
  int stride_ = 0;  // taps_ padded to whole lanes
  bool exact_ = false;
  int phases_ = 0;
  uint64_t denominator_ = 1;
  uint64_t phase_unit_ = 1;  // exact: rest = phase_unit_ p + phase_offset_
  uint64_t phase_offset_ = 0;
  int64_t step_ = 0;  // between outputs, in 1 / denominator_ input samples
  int64_t step_whole_ = 0;
  uint64_t step_rest_ = 0;
  int row_step_ = 0;         // exact: rows advanced per output
  double phase_scale_ = 0;   // interpolated: table rows per unit of rest
  int64_t numerator_ = 0;    // of output 0's time in input samples
  std::vector<float> rows_;  // phases_ (+1 when interpolated) x stride_
};

}  // namespace qx
