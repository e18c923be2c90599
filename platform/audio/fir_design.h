// SPDX-License-Identifier: MIT
// The one filter shape of the audio path: a Kaiser-windowed sinc low-pass,
// sized from its pass edge, stop edge and stop-band attenuation.
#pragma once

namespace qx {

struct KaiserLowPass {
  int taps = 0;        // length of the window in input samples
  double cutoff = 0;   // cycles per input sample, midway between the edges
  double beta = 0;     // window shape
  double i0_beta = 1;  // I0(beta), the window's normalisation
  // The response at u input samples from the centre (0 outside the window),
  // with unit area (a DC gain of 1 before rounding to taps).
  double at(double u) const;
};

// Edges in Hz at `rate_hz` input samples per second. `multiple_of` rounds the
// length up so the window covers whole groups of input samples.
KaiserLowPass DesignKaiserLowPass(double pass_hz, double stop_hz, double rate_hz,
                                  double attenuation_db, int multiple_of = 2);

double BesselI0(double x);

}  // namespace qx
