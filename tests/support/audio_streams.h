// SPDX-License-Identifier: MIT
// Comparing what a sound device played with the rendering it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

struct StreamComparison {
  bool same_sound = false;
  size_t sounding_samples = 0;  // in the part of `expected` that `actual` covers
  size_t edited_silences = 0;   // silent stretches made longer or shorter
  std::string first_difference;
};

// Whether `actual` is `expected` with nothing changed but the length of
// silent stretches (at least AudioPacer::kSilentRun samples no larger than
// kSilentLevel): every sounding sample in the same order with the same value.
// `actual` may stop early (a device that has not played everything yet).
StreamComparison CompareExceptSilence(const std::vector<int16_t>& expected,
                                      const std::vector<int16_t>& actual);

}  // namespace qx::test
