// SPDX-License-Identifier: MIT
// The first stage of the speaker's rendering: the one-bit slot levels (5 R
// per second) become samples at R / q per second, q whole passes per sample.
// The five slots of a tick-aligned group form a 5-bit code; a sample is the
// sum of one table entry per group under the filter, so the filter costs one
// lookup per five input bits. At a pass rate below the output rate there is
// nothing to decimate: each slot level becomes one sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class BitDecimator {
 public:
  static constexpr int kSlotsPerGroup = 5;  // one mixer pass
  static constexpr int kCodes = 1 << kSlotsPerGroup;

  // For `pass_rate` passes per second, with the output band kept up to
  // `pass_hz` and the band up to `clean_hz` free of aliases.
  BitDecimator(int pass_rate, int output_rate, double pass_hz, double clean_hz,
               double attenuation_db);

  // Samples per group: 1 / q when decimating, 5 when not.
  bool decimating() const { return q_ > 0; }
  int groups_per_sample() const { return q_; }
  // Sample m stands for the time ticks_per_sample() * m + centre_half_ticks() / 2.
  int ticks_per_sample() const { return decimating() ? kSlotsPerGroup * q_ : 1; }
  int64_t centre_half_ticks() const { return centre_half_ticks_; }
  int groups_under_filter() const { return groups_; }
  size_t table_bytes() const { return tables_.size() * sizeof(float); }

  // The sample completed by the group whose code is at `newest`, the codes
  // of the groups before it lying before it in memory.
  float sample(const uint8_t* newest) const {
    // Four sums, so the additions do not wait for each other; the tables
    // are padded to whole groups of four with zeros.
    const float* table = tables_.data();
    float sum[4] = {};
    for (int g = 0; g < groups_; g += 4, table += 4 * kCodes)
      for (int l = 0; l < 4; ++l) sum[l] += table[l * kCodes + newest[-g - l]];
    return (sum[0] + sum[2]) + (sum[1] + sum[3]);
  }

 private:
  int q_ = 0;
  int groups_ = 1;  // a multiple of four when decimating, the oldest ones 0
  int64_t centre_half_ticks_ = 1;
  std::vector<float> tables_;  // groups_ x kCodes, newest group first
};

}  // namespace qx
