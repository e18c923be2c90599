// SPDX-License-Identifier: MIT
#include "platform/audio/speaker_model.h"

#include <complex>
#include <cstring>
#include <numbers>

namespace qx {

namespace {
// Below this every state is inaudible by far (a 16-bit step is 3e-5).
constexpr double kSettled = 1e-12;
}  // namespace

bool ParseSpeaker(const char* text, Speaker& out) {
  if (std::strcmp(text, "cone") == 0) return out = Speaker::cone, true;
  if (std::strcmp(text, "flat") == 0) return out = Speaker::flat, true;
  return false;
}

const char* SpeakerName(Speaker speaker) { return speaker == Speaker::flat ? "flat" : "cone"; }

void SpeakerModel::set(Speaker speaker) {
  speaker_ = speaker;
  dc_in_ = dc_out_ = hp_x1_ = hp_x2_ = hp_y1_ = hp_y2_ = lp_in_ = lp_out_ = 0;
  dc_pole_ = std::exp(-2 * std::numbers::pi * kDcBlockerHz / rate_);
  // Bilinear transform with the corners prewarped, so they sit exactly at
  // their frequencies.
  const double k = std::tan(std::numbers::pi * kConeHighPassHz / rate_);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  hp_b0_ = norm;
  hp_a1_ = 2 * (k * k - 1) * norm;
  hp_a2_ = (1 - k / q + k * k) * norm;
  const double w = std::tan(std::numbers::pi * kConeLowPassHz / rate_);
  lp_b_ = w / (1 + w);
  lp_a_ = (w - 1) / (1 + w);
}

bool SpeakerModel::settle() {
  const double states[] = {dc_in_, dc_out_, hp_x1_, hp_x2_, hp_y1_, hp_y2_, lp_in_, lp_out_};
  for (double s : states)
    if (std::abs(s) > kSettled) return false;
  dc_in_ = dc_out_ = hp_x1_ = hp_x2_ = hp_y1_ = hp_y2_ = lp_in_ = lp_out_ = 0;
  return true;
}

double SpeakerModel::response(double hz) const {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / rate_);
  std::complex<double> h = (1.0 - z1) / (1.0 - dc_pole_ * z1);
  if (speaker_ == Speaker::cone) {
    h *= hp_b0_ * (1.0 - z1) * (1.0 - z1) / (1.0 + hp_a1_ * z1 + hp_a2_ * z1 * z1);
    h *= lp_b_ * (1.0 + z1) / (1.0 + lp_a_ * z1);
  }
  return std::abs(h);
}

}  // namespace qx
