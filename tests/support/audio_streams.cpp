// SPDX-License-Identifier: MIT
#include "tests/support/audio_streams.h"

#include "platform/audio_pacer.h"

namespace qx::test {

namespace {

bool Silent(int16_t s) { return s >= -AudioPacer::kSilentLevel && s <= AudioPacer::kSilentLevel; }

// A stream as alternating stretches: [begin, end) and whether it is silent.
struct Stretch {
  size_t begin, end;
  bool silent;
};

// Puts every sample into exactly one stretch, and no two sounding stretches touch. A quiet run
// shorter than kSilentRun counts as sound: if kSilentRun were 4, one loud, two quiet, one loud and
// five quiet samples would give a sound [0, 4) and a silence [4, 9).
std::vector<Stretch> Stretches(const std::vector<int16_t>& s) {
  std::vector<Stretch> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && Silent(s[j])) ++j;
    if (j - i >= size_t(AudioPacer::kSilentRun)) {
      out.push_back({i, j, true});
      i = j;
      continue;
    }
    // Sound: up to the next silent stretch long enough to count.
    size_t k = i;
    for (;;) {
      while (k < s.size() && !Silent(s[k])) ++k;
      size_t run = k;
      while (run < s.size() && Silent(s[run])) ++run;
      if (run == s.size() || run - k >= size_t(AudioPacer::kSilentRun)) break;
      k = run;
    }
    // The loop above stopped without moving, so the tail has to be taken whole; otherwise i would
    // stay put and the outer loop would never end. The merge below then joins the tail to a sound
    // before it.
    if (k == i) k = s.size();  // a short silent tail at the very end
    if (!out.empty() && !out.back().silent)
      out.back().end = k;
    else
      out.push_back({i, k, false});
    i = k;
  }
  return out;
}

std::string At(size_t expected_index, size_t actual_index) {
  return "at sample " + std::to_string(expected_index) + " of the rendering (" +
         std::to_string(actual_index) + " of the stream)";
}

}  // namespace

StreamComparison CompareExceptSilence(const std::vector<int16_t>& expected,
                                      const std::vector<int16_t>& actual) {
  StreamComparison result;
  const std::vector<Stretch> want = Stretches(expected);
  const std::vector<Stretch> got = Stretches(actual);
  for (size_t n = 0; n < got.size(); ++n) {
    const Stretch& g = got[n];
    if (n >= want.size()) {
      result.first_difference = "the stream goes on " + At(expected.size(), g.begin);
      return result;
    }
    const Stretch& w = want[n];
    // Stretches are paired by position. Only the final one of the stream may fall short, since the
    // device may still be playing it.
    const bool last = n + 1 == got.size() && g.end == actual.size();
    if (g.silent != w.silent) {
      // The stream may stop in the middle of a sound's short quiet part.
      if (!(last && !w.silent)) {
        result.first_difference = (w.silent ? "sound where the rendering is silent "
                                            : "silence where the rendering sounds ") +
                                  At(w.begin, g.begin);
        return result;
      }
    }
    if (w.silent) {
      if (g.end - g.begin != w.end - w.begin && !last) ++result.edited_silences;
      continue;
    }
    const size_t length = w.end - w.begin;
    const size_t have = g.end - g.begin;
    // Longer is a difference even at the end; shorter is one anywhere else.
    if (have > length || (have < length && !last)) {
      result.first_difference = "a sound of " + std::to_string(length) + " samples is " +
                                std::to_string(have) + " long " + At(w.begin, g.begin);
      return result;
    }
    for (size_t i = 0; i < have; ++i)
      if (actual[g.begin + i] != expected[w.begin + i]) {
        result.first_difference = "a different sample value " + At(w.begin + i, g.begin + i);
        return result;
      }
    result.sounding_samples += have;
  }
  // Reached as well when the stream has fewer stretches than the rendering, for it may stop early.
  // Each earlier return leaves same_sound false and names the difference.
  result.same_sound = true;
  return result;
}

}  // namespace qx::test
