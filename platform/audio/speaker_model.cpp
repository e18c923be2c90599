// SPDX-License-Identifier: MIT
#include "platform/audio/speaker_model.h"

#include <complex>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace qx {

namespace {
// Below this every state is inaudible by far (a 16-bit step is 3e-5).
constexpr double kSettled = 1e-12;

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
}

bool SpeakerModel::settle() {
  if (std::abs(dc_in_) > kSettled || std::abs(dc_out_) > kSettled) return false;
  for (const Biquad& s : cone_)
    for (double state : {s.x1, s.x2, s.y1, s.y2})
      if (std::abs(state) > kSettled) return false;
  dc_in_ = dc_out_ = 0;
  for (Biquad& s : cone_) s.x1 = s.x2 = s.y1 = s.y2 = 0;
  return true;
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
