// SPDX-License-Identifier: MIT
#include "platform/audio/speaker_model.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <numbers>

namespace qx {

namespace {
// Below this every state is inaudible by far (a 16-bit step is 3e-5).
constexpr double kSettled = 1e-12;
// Outputs are rounded to 16 bits from this scale; below a quarter of a step
// they round to 0 with room to spare.
constexpr double kFullScale = 32767;
constexpr double kRestOutput = 0.25 / kFullScale;

// The bilinear transform with each corner prewarped, so that it sits exactly
// at its frequency: k = tan(pi f / rate) stands for the analog corner.
double Prewarped(double hz, double rate) { return std::tan(std::numbers::pi * hz / rate); }
}  // namespace

bool ParseSpeaker(const char* text, Speaker& out) {
  if (std::strcmp(text, "cone") == 0) return out = Speaker::cone, true;
  if (std::strcmp(text, "flat") == 0) return out = Speaker::flat, true;
  return false;
}

const char* SpeakerName(Speaker speaker) { return speaker == Speaker::flat ? "flat" : "cone"; }

void SpeakerModel::set(Speaker speaker) {
  speaker_ = speaker;
  dc_in_ = dc_out_ = 0;
  dc_pole_ = std::exp(-2 * std::numbers::pi * kDcBlockerHz / rate_);
  // s^2 / (s^2 + s / Q + 1) at the resonance.
  const double r = Prewarped(kConeResonanceHz, rate_), rq = r / kConeResonanceQ;
  const double r0 = 1 + rq + r * r;
  cone_[0] = {1 / r0, -2 / r0, 1 / r0, 2 * (r * r - 1) / r0, (1 - rq + r * r) / r0};
  // 1 / (s^2 + sqrt(2) s + 1) at the break-up.
  const double b = Prewarped(kConeBreakupHz, rate_), bq = b * std::numbers::sqrt2;
  const double b0 = 1 + bq + b * b, bb = b * b / b0;
  cone_[1] = {bb, 2 * bb, bb, 2 * (b * b - 1) / b0, (1 - bq + b * b) / b0};
  // s / (s + 1) at the leak times 1 / (s + 1) at the voice coil.
  const double l = Prewarped(kCaseLeakHz, rate_), v = Prewarped(kVoiceCoilHz, rate_);
  const double p0 = (1 + l) * (1 + v), pv = v / p0;
  cone_[2] = {pv, 0, -pv, ((l - 1) * (1 + v) + (1 + l) * (v - 1)) / p0, (l - 1) * (v - 1) / p0};
  design_rest();
}

void SpeakerModel::get_state(double* s) const {
  if (speaker_ == Speaker::flat) {
    s[0] = dc_in_, s[1] = dc_out_;
    return;
  }
  s[0] = cone_[0].x1, s[1] = cone_[0].x2;
  for (int k = 0; k < 3; ++k) s[2 + 2 * k] = cone_[k].y1, s[3 + 2 * k] = cone_[k].y2;
}

void SpeakerModel::set_state(const double* s) {
  if (speaker_ == Speaker::flat) {
    dc_in_ = s[0], dc_out_ = s[1];
    return;
  }
  cone_[0].x1 = s[0], cone_[0].x2 = s[1];
  for (int k = 0; k < 3; ++k) {
    cone_[k].y1 = s[2 + 2 * k], cone_[k].y2 = s[3 + 2 * k];
    if (k > 0) cone_[k].x1 = cone_[k - 1].y1, cone_[k].x2 = cone_[k - 1].y2;
  }
}

// The matrix of one sample of silence, found by running process() on each
// unit state, and its powers; the bound from the output's row under every
// power until it has died away.
void SpeakerModel::design_rest() {
  const int n = states();
  double m[kMaxStates][kMaxStates] = {}, out[kMaxStates] = {};
  for (int j = 0; j < n; ++j) {
    double unit[kMaxStates] = {}, next[kMaxStates];
    unit[j] = 1;
    set_state(unit);
    float x = 0;
    process(&x, 1);
    get_state(next);
    for (int i = 0; i < n; ++i) m[i][j] = next[i];
    // The output is the gain times the newest output state.
    out[j] = (speaker_ == Speaker::flat ? kFlatGain * next[1] : kConeGain * next[6]);
  }
  const double zero[kMaxStates] = {};
  set_state(zero);
  std::memcpy(powers_[0], m, sizeof m);
  for (int k = 1; k < kPowers; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double sum = 0;
        for (int l = 0; l < n; ++l) sum += powers_[k - 1][i][l] * powers_[k - 1][l][j];
        powers_[k][i][j] = sum;
      }
  // The output row times M^t for t = 0, 1, ...: the largest sum of its
  // magnitudes bounds every later output of a state of magnitude 1.
  double row[kMaxStates];
  std::memcpy(row, out, sizeof row);
  rest_bound_ = 0;
  for (int t = 0; t < (1 << 20); ++t) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += std::abs(row[j]);
    rest_bound_ = std::max(rest_bound_, sum);
    if (t > 64 && sum < rest_bound_ * 1e-9) break;
    double next[kMaxStates] = {};
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l) next[j] += row[l] * m[l][j];
    std::memcpy(row, next, sizeof row);
  }
}

void SpeakerModel::reset() {
  const double zero[kMaxStates] = {};
  set_state(zero);
}

bool SpeakerModel::at_rest() const {
  double s[kMaxStates];
  get_state(s);
  double largest = 0;
  for (int j = 0; j < states(); ++j) largest = std::max(largest, std::abs(s[j]));
  return largest * rest_bound_ < kRestOutput;
}

void SpeakerModel::rest(int64_t count) {
  const int n = states();
  double s[kMaxStates];
  get_state(s);
  if (count >= int64_t(1) << kPowers) count = 0, std::fill(s, s + n, 0.0);
  for (int k = 0; count != 0; ++k, count >>= 1) {
    if (!(count & 1)) continue;
    double next[kMaxStates] = {};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) next[i] += powers_[k][i][j] * s[j];
    std::memcpy(s, next, sizeof next);
  }
  bool settled = true;
  for (int j = 0; j < n; ++j) settled = settled && std::abs(s[j]) <= kSettled;
  if (settled) std::fill(s, s + n, 0.0);
  set_state(s);
}

double SpeakerModel::response(double hz) const {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / rate_);
  if (speaker_ == Speaker::flat) return std::abs((1.0 - z1) / (1.0 - dc_pole_ * z1));
  std::complex<double> h = 1;
  for (const Biquad& s : cone_)
    h *= (s.b0 + z1 * (s.b1 + z1 * s.b2)) / (1.0 + z1 * (s.a1 + z1 * s.a2));
  return std::abs(h);
}

}  // namespace qx
