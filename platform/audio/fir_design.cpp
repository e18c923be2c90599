// SPDX-License-Identifier: MIT
#include "platform/audio/fir_design.h"

#include <cmath>
#include <numbers>

namespace qx {

// Sums the squares of (x / 2)^k / k!, making each term from the one before, so no factorial is
// ever formed.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 64; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

KaiserLowPass DesignKaiserLowPass(double pass_hz, double stop_hz, double rate_hz,
                                  double attenuation_db, int multiple_of) {
  // Kaiser's estimates of the length and the window shape for a given
  // attenuation and transition width.
  KaiserLowPass f;
  const double width = 2 * std::numbers::pi * (stop_hz - pass_hz) / rate_hz;
  const int taps = int(std::ceil((attenuation_db - 7.95) / (2.285 * width)));
  // Rounding up only narrows the transition: 41 taps with multiple_of 5 become 45. The default of
  // 2 keeps taps / 2 whole for callers that centre on it.
  f.taps = (taps + multiple_of - 1) / multiple_of * multiple_of;
  f.cutoff = (pass_hz + stop_hz) / 2 / rate_hz;
  f.beta = attenuation_db > 50
               ? 0.1102 * (attenuation_db - 8.7)
               : 0.5842 * std::pow(attenuation_db - 21, 0.4) + 0.07886 * (attenuation_db - 21);
  f.i0_beta = BesselI0(f.beta);
  return f;
}

double KaiserLowPass::at(double u) const {
  const double r = u / (taps / 2.0);
  // Past the edge, 1 - r * r would be negative and its square root NaN.
  if (r * r >= 1) return 0;
  const double x = 2 * std::numbers::pi * cutoff * u;
  // At the centre 0 / 0 would give NaN, so the limit 1 stands in.
  const double sinc = x == 0 ? 1.0 : std::sin(x) / x;
  return 2 * cutoff * sinc * BesselI0(beta * std::sqrt(1 - r * r)) / i0_beta;
}

}  // namespace qx
