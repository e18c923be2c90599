// SPDX-License-Identifier: MIT
#include "platform/audio/bit_decimator.h"

#include <cstddef>

#include "platform/audio/fir_design.h"

namespace qx {

BitDecimator::BitDecimator(int pass_rate, int output_rate, double pass_hz, double clean_hz,
                           double attenuation_db) {
  q_ = pass_rate / output_rate;
  if (!decimating()) {
    centre_half_ticks_ = 1;  // a slot's level stands for the middle of its tick
    return;
  }
  // Whatever lies within clean_hz of a multiple of the new rate folds into
  // the clean band and must be stopped; the rest folds above it and is
  // stopped by the next stage.
  const double rate = double(pass_rate) / q_;
  const KaiserLowPass f = DesignKaiserLowPass(
      pass_hz, rate - clean_hz, double(kSlotsPerGroup) * pass_rate, attenuation_db, kSlotsPerGroup);
  const int groups = f.taps / kSlotsPerGroup;
  // Groups k = n - groups + 1 .. n (n = q m) cover the slots from
  // 5 (n - groups + 1) to 5 n + 4; their middle is the sample's time.
  centre_half_ticks_ = int64_t(2 * kSlotsPerGroup) - int64_t(kSlotsPerGroup) * groups;
  groups_ = (groups + 3) / 4 * 4;
  std::vector<double> h(size_t(f.taps));
  double sum = 0;
  for (int j = 0; j < f.taps; ++j) sum += h[size_t(j)] = f.at(j + 0.5 - f.taps / 2.0);
  tables_.assign(size_t(groups_) * kCodes, 0.0f);
  for (int g = 0; g < groups; ++g) {
    const int first_tap = kSlotsPerGroup * (groups - 1 - g);
    for (int c = 0; c < kCodes; ++c) {
      double v = 0;
      for (int b = 0; b < kSlotsPerGroup; ++b)
        if (c >> b & 1) v += h[size_t(first_tap + b)];
      tables_[size_t(g) * kCodes + size_t(c)] = float(v / sum);  // DC gain 1
    }
  }
}

}  // namespace qx
