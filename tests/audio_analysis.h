// SPDX-License-Identifier: MIT
// Capturing the rendered audio and looking at its spectrum: peak frequencies
// and the floor of components the ideal band-limited signal does not have.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/fir_design.h"
#include "platform/hosts/headless_host.h"

namespace qx::test {

struct AudioCapture {
  std::vector<int16_t> samples;
  explicit AudioCapture(HeadlessHost& host) { host.on_audio(&AudioCapture::Take, this); }
  static void Take(void* context, const int16_t* data, size_t count) {
    auto& self = *static_cast<AudioCapture*>(context);
    self.samples.insert(self.samples.end(), data, data + count);
  }
};

// Raw slot levels as the mixer wrote them, each with its tick.
struct SlotCapture {
  std::vector<uint8_t> levels;
  static void Take(void* context, const uint8_t* data, int count) {
    auto& self = *static_cast<SlotCapture*>(context);
    self.levels.insert(self.levels.end(), data, data + count);
  }
};

// 4-term Blackman-Harris at x in [0, 1]: sidelobes below -92 dB.
inline double BlackmanHarris(double x) {
  const double a = 2 * M_PI * x;
  return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
}

// A Kaiser window with beta 20 at x in [0, 1]: sidelobes below -150 dB, for
// spurs far weaker than the Blackman-Harris window's own; its main lobe
// reaches about 7 bins from the peak.
inline double DeepKaiser(double x) {
  const double r = 2 * x - 1;
  return BesselI0(20 * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(20);
}

// |DFT| / n of n samples under a window (Blackman-Harris unless told);
// sample i sits at window position (i + offset) / n. Bin k is k / (n / rate) Hz.
inline std::vector<double> WindowedSpectrum(const std::vector<double>& x, double offset = 0,
                                            double (*window)(double) = BlackmanHarris) {
  const size_t n = x.size();
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in, out, FFTW_ESTIMATE);
  for (size_t i = 0; i < n; ++i) in[i] = x[i] * window((double(i) + offset) / double(n));
  fftw_execute(plan);
  std::vector<double> magnitude(n / 2 + 1);
  for (size_t k = 0; k <= n / 2; ++k) magnitude[k] = std::hypot(out[k][0], out[k][1]) / double(n);
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
  return magnitude;
}

// Samples [from, from + count) of 16-bit audio as doubles in -1..1.
inline std::vector<double> Span(const std::vector<int16_t>& audio, size_t from, size_t count) {
  std::vector<double> x(count, 0.0);
  for (size_t i = 0; i < count && from + i < audio.size(); ++i) x[i] = audio[from + i] / 32768.0;
  return x;
}

// The strongest frequency between lo and hi Hz, refined between bins.
inline double PeakFrequency(const std::vector<double>& spectrum, double bin_hz, double lo_hz,
                            double hi_hz) {
  size_t best = size_t(lo_hz / bin_hz);
  const size_t last = std::min(spectrum.size() - 2, size_t(hi_hz / bin_hz));
  for (size_t k = best; k <= last; ++k)
    if (spectrum[k] > spectrum[best]) best = k;
  const double a = std::log(spectrum[best - 1]), b = std::log(spectrum[best]),
               c = std::log(spectrum[best + 1]);
  const double shift = 0.5 * (a - c) / (a - 2 * b + c);
  return (double(best) + shift) * bin_hz;
}

inline double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-30)); }

struct SpurReport {
  double db = 0;  // the strongest component that is no harmonic, against the fundamental
  double hz = 0;
};

// One second of a square-wave tone at f0_hz from sample `from`: its strongest
// component between 50 Hz and 20 kHz more than 10 Hz from every harmonic,
// under the deep Kaiser window, so that spurs far below the 16-bit floor show.
inline SpurReport StrongestNonHarmonic(const std::vector<int16_t>& audio, size_t from,
                                       double f0_hz) {
  const std::vector<double> spectrum = WindowedSpectrum(Span(audio, from, 48000), 0, DeepKaiser);
  const double fundamental = spectrum[size_t(std::lround(f0_hz))];
  double worst = 0;
  SpurReport report;
  for (size_t f = 50; f <= 20000; ++f) {
    const double harmonic = std::round(double(f) / f0_hz) * f0_hz;
    if (std::abs(double(f) - harmonic) > 10 && spectrum[f] > worst)
      worst = spectrum[f], report.hz = double(f);
  }
  report.db = Db(worst / fundamental);
  return report;
}

struct AliasReport {
  double floor_db = 0;  // strongest rendered component the ideal signal lacks
  double floor_hz = 0;
  double fundamental_hz = 0;  // the strongest audible component
};

// Compares one second of rendered audio from `from_s` with the ideal
// version of the same slot levels: their spectrum below 20 kHz (the slot
// sequence itself, at 5 R), shaped by `response` (the magnitude of what
// follows the band-limiting, at a frequency in Hz).
// Bins where the ideal signal is below `clean_db` (relative to its strongest
// component) are where aliases would show.
template <typename Response>
AliasReport MeasureAliasFloor(const std::vector<uint8_t>& levels, uint64_t first_tick,
                              uint64_t ticks_per_second, const std::vector<int16_t>& audio,
                              double from_s, const Response& response, double clean_db = -80) {
  const uint64_t from_tick = uint64_t(std::llround(from_s * double(ticks_per_second)));
  std::vector<double> slots(ticks_per_second);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = levels.at(from_tick - first_tick + i);
  const std::vector<double> ideal = WindowedSpectrum(slots, 0.5);
  const size_t first_sample = size_t(std::llround(from_s * 48000));
  const std::vector<double> rendered = WindowedSpectrum(Span(audio, first_sample, 48000));

  // Both spectra have 1 Hz bins; use 50 Hz .. 20 kHz.
  std::vector<double> expected(20001, 0.0);
  size_t f0 = 50;
  for (size_t f = 50; f <= 20000; ++f) {
    expected[f] = ideal[f] * response(double(f));
    if (expected[f] > expected[f0]) f0 = f;
  }
  AliasReport report;
  report.fundamental_hz = double(f0);
  double worst = 0;
  for (size_t f = 50; f <= 20000; ++f) {
    if (expected[f] >= expected[f0] * std::pow(10.0, clean_db / 20)) continue;
    const double relative = rendered[f] / rendered[f0];
    if (relative > worst) worst = relative, report.floor_hz = double(f);
  }
  report.floor_db = Db(worst);
  return report;
}

}  // namespace qx::test
