// SPDX-License-Identifier: MIT
#include "platform/audio/polyphase_resampler.h"

#include <cstddef>
#include <numeric>

#include "platform/audio/fir_design.h"
#include "platform/audio/floor_div.h"

namespace qx {

namespace {
// Output times that repeat within this many phases get a row each.
constexpr uint64_t kMaxExactPhases = 1024;
// Otherwise rows this finely spaced are interpolated linearly: the error is
// an image of the filter suppressed by the square of the spacing, far below
// the stop band.
constexpr int kTablePhases = 512;

}  // namespace

PolyphaseResampler::PolyphaseResampler(uint64_t ticks_per_second, int ticks_per_sample,
                                       int64_t centre_half_ticks, int output_rate, double pass_hz,
                                       double clean_hz, double attenuation_db) {
  const double input_rate = double(ticks_per_second) / ticks_per_sample;
  // Falling to the output rate, what lies above it less clean_hz would fold
  // into the clean band; rising to it, everything above the input's own
  // Nyquist frequency is an image.
  double stop_hz = output_rate - clean_hz, band_hz = pass_hz;
  if (input_rate < output_rate) stop_hz = input_rate / 2, band_hz = stop_hz * 0.8;
  const KaiserLowPass f = DesignKaiserLowPass(band_hz, stop_hz, input_rate, attenuation_db);
  taps_ = f.taps;
  stride_ = (taps_ + kLanes - 1) / kLanes * kLanes;

  // Output n at n D / F ticks (F the output rate) is x = (2 n D - F c) /
  // (2 F M) input samples (c the centre in half ticks, M ticks per sample).
  denominator_ = 2ull * uint64_t(output_rate) * uint64_t(ticks_per_sample);
  step_ = int64_t(2 * ticks_per_second);
  step_whole_ = step_ / int64_t(denominator_);
  step_rest_ = uint64_t(step_) % denominator_;
  numerator_ = -int64_t(output_rate) * centre_half_ticks;

  phase_unit_ = std::gcd(step_rest_, denominator_);  // the phases visited lie this far apart
  exact_ = denominator_ / phase_unit_ <= kMaxExactPhases;
  phase_offset_ = at(0).rest % phase_unit_;
  phases_ = exact_ ? int(denominator_ / phase_unit_) : kTablePhases;
  row_step_ = exact_ ? int(step_rest_ / phase_unit_) : 0;
  phase_scale_ = double(phases_) / double(denominator_);
  const int rows = exact_ ? phases_ : phases_ + 1;
  rows_.assign(size_t(rows) * size_t(stride_), 0.0f);
  std::vector<double> h(static_cast<size_t>(taps_));
  for (int p = 0; p < rows; ++p) {
    const double phase =
        exact_ ? double(phase_unit_ * uint64_t(p) + phase_offset_) / double(denominator_)
               : double(p) / phases_;
    float* row = &rows_[size_t(p) * size_t(stride_)];
    double sum = 0;
    for (int j = 0; j < taps_; ++j) sum += h[size_t(j)] = f.at(phase + taps_ / 2 - 1 - j);
    for (int j = 0; j < taps_; ++j) row[j] = float(h[size_t(j)] / sum);  // DC gain 1
  }
}

PolyphaseResampler::Position PolyphaseResampler::at(int64_t n) const {
  const int64_t numerator = numerator_ + n * step_;
  const int64_t whole = FloorDiv(numerator, int64_t(denominator_));
  Position p{whole - (taps_ / 2 - 1), uint64_t(numerator - whole * int64_t(denominator_)), 0};
  if (exact_) p.row = int((p.rest - phase_offset_) / phase_unit_);
  return p;
}

void PolyphaseResampler::advance(Position& p, int64_t outputs) const {
  const uint64_t rest = p.rest + uint64_t(outputs) * step_rest_;
  p.first += outputs * step_whole_ + int64_t(rest / denominator_);
  p.rest = rest % denominator_;
  if (exact_) p.row = int((p.rest - phase_offset_) / phase_unit_);
}

int64_t PolyphaseResampler::outputs_before(int64_t end) const {
  // Output n needs inputs up to floor(x_n) + taps / 2: all below `end` while
  // numerator_ + n step < (end - taps / 2) denominator.
  const int64_t room = (end - taps_ / 2) * int64_t(denominator_) - numerator_;
  return room <= 0 ? 0 : (room + step_ - 1) / step_;
}

}  // namespace qx
