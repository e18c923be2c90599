// SPDX-License-Identifier: MIT
// The speaker's level timeline at the slot rate 5 R becomes 48 kHz audio:
// a polyphase windowed-sinc low-pass that keeps the audible band and stops
// everything that would fold below the output's Nyquist frequency (the
// pass-rate carrier, high harmonics), then a DC blocker and a one-pole
// low-pass standing in for the speaker cone.
#include "bench/legacy/legacy_audio_renderer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/fir_design.h"
#include "platform/host.h"

namespace qx::bench {

namespace {
constexpr uint8_t kGateBit = 0x01;  // port 0x61: tone generator channel 2 gate
constexpr uint8_t kDataBit = 0x02;  // port 0x61: speaker data
constexpr uint64_t kPitClock = 1193181;

// The band kept and the band stopped; the stop edge sits at the output's
// Nyquist frequency, so no input above it folds back at all.
constexpr double kPassEdgeHz = 19500.0;
constexpr double kStopEdgeHz = 24000.0;
constexpr double kStopAttenuationDb = 100.0;
// With a pass rate whose phases do not repeat soon, output times are rounded
// to this many phases per tick (an error far below the stop attenuation).
constexpr int kMaxPhases = 4096;
constexpr size_t kMaxTableFloats = size_t(1) << 22;

}  // namespace

struct LegacyAudioRenderer::Impl {
  static constexpr int kInputChunk = 8192;
  static constexpr int kOutputChunk = 2048;

  uint64_t ticks_per_second = 0;  // input rate D = 5 R
  int taps = 0;                   // even
  int phases = 0;
  uint64_t phase_divisor = 0;  // exact phases: (n D mod 48000) / phase_divisor
  bool exact_phases = false;
  std::vector<float> coefficients;  // phases x taps

  // Input history: history[i] is input sample base + i.
  std::vector<float> history;
  int64_t base = 0;
  int count = 0;
  int64_t last_nonzero = -1;  // absolute index of the last input that was not 0
  uint64_t next_output = 0;   // index of the next 48 kHz sample

  int16_t samples[kOutputChunk] = {};
  int sample_count = 0;
  float dc_previous_in = 0;
  float dc_previous_out = 0;
  float cone = 0;
  float dc_pole = 0;
  float cone_coefficient = 0;

  void design() {
    const double rate = double(ticks_per_second);
    // A slot rate below twice the output band (a very slow machine) has
    // nothing above its own Nyquist frequency to keep.
    const double stop_hz = std::min(kStopEdgeHz, rate / 2);
    const double pass_hz = std::min(kPassEdgeHz, stop_hz * 0.8);
    const double width = 2 * M_PI * (stop_hz - pass_hz) / rate;
    taps = int(std::ceil((kStopAttenuationDb - 7.95) / (2.285 * width)));
    taps += taps & 1;
    const double beta = 0.1102 * (kStopAttenuationDb - 8.7);
    const uint64_t g = std::gcd(ticks_per_second, uint64_t(kOutputRate));
    const uint64_t exact = uint64_t(kOutputRate) / g;
    const size_t limit = kMaxTableFloats / size_t(taps);
    exact_phases = exact <= uint64_t(kMaxPhases) && exact <= limit;
    phases = exact_phases ? int(exact) : int(std::min<size_t>(kMaxPhases, limit));
    phase_divisor = g;
    coefficients.assign(size_t(phases) * size_t(taps), 0.0f);
    const double cutoff = (pass_hz + stop_hz) / 2 / rate;  // cycles per tick
    const double half = taps / 2.0;
    const double norm = BesselI0(beta);
    for (int p = 0; p < phases; ++p) {
      const double f = double(p) / phases;  // output time after the tick start
      float* row = &coefficients[size_t(p) * size_t(taps)];
      double sum = 0;
      for (int j = 0; j < taps; ++j) {
        // Input j sits at the middle of its tick.
        const double u = (j - (taps / 2 - 1)) + 0.5 - f;
        const double x = 2 * M_PI * cutoff * u;
        const double sinc = x == 0 ? 1.0 : std::sin(x) / x;
        const double r = u / half;
        const double window = r * r < 1 ? BesselI0(beta * std::sqrt(1 - r * r)) / norm : 0.0;
        const double c = sinc * window;
        row[j] = float(c);
        sum += c;
      }
      for (int j = 0; j < taps; ++j) row[j] = float(row[j] / sum);  // DC gain 1
    }
  }
};

namespace {
// Eight lanes so the compiler vectorises the sum without reordering it: the
// wide and the plain build add in the same order and give the same samples
// (no fused multiply-add, which would round differently).
// As it was built: with AVX2 where the processor has it (GCC only).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
#endif
float Dot(
    const float* x, const float* h, int n) {
  float lane[8] = {};
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int l = 0; l < 8; ++l) lane[l] += x[i + l] * h[i + l];
  float sum = 0;
  for (; i < n; ++i) sum += x[i] * h[i];
  for (int l = 0; l < 8; ++l) sum += lane[l];
  return sum;
}
}  // namespace

double LegacyAudioRenderer::response(double hz) {
  const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * hz / kOutputRate);
  const double r = std::exp(-2 * M_PI * kDcBlockerHz / kOutputRate);
  const double a = 1 - std::exp(-2 * M_PI * kConeHz / kOutputRate);
  return std::abs((1.0 - z1) / (1.0 - r * z1) * a / (1.0 - (1 - a) * z1));
}

LegacyAudioRenderer::LegacyAudioRenderer(int pass_rate) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.ticks_per_second = 5ull * uint64_t(pass_rate);
  s.design();
  // Room for one chunk after the window's worth of past input; the past
  // before the start is silence.
  s.history.assign(size_t(s.taps + Impl::kInputChunk), 0.0f);
  s.base = -int64_t(s.taps);
  s.count = s.taps;
  s.dc_pole = float(std::exp(-2.0 * M_PI * kDcBlockerHz / kOutputRate));
  s.cone_coefficient = float(1.0 - std::exp(-2.0 * M_PI * kConeHz / kOutputRate));
}

LegacyAudioRenderer::~LegacyAudioRenderer() = default;

size_t LegacyAudioRenderer::table_bytes() const {
  return impl_->coefficients.size() * sizeof(float);
}

void LegacyAudioRenderer::emit_samples() {
  Impl& s = *impl_;
  if (s.sample_count > 0 && output_) output_->audio(s.samples, size_t(s.sample_count));
  s.sample_count = 0;
}

// Computes every output sample before `limit` whose window lies within the
// input so far.
void LegacyAudioRenderer::render_available(uint64_t limit) {
  Impl& s = *impl_;
  const uint64_t d = s.ticks_per_second;
  const int64_t end = s.base + s.count;  // first absolute index not yet known
  const int half = s.taps / 2;
  while (s.next_output < limit) {
    const uint64_t scaled = s.next_output * d;
    int64_t tick = int64_t(scaled / kOutputRate);
    const uint64_t rest = scaled % kOutputRate;
    int phase;
    if (s.exact_phases) {
      phase = int(rest / s.phase_divisor);
    } else {
      phase = int((rest * uint64_t(s.phases) + kOutputRate / 2) / kOutputRate);
      if (phase == s.phases) phase = 0, ++tick;
    }
    if (tick + half >= end) break;
    const int64_t first = tick - (half - 1);
    float y = 0;
    if (first <= s.last_nonzero)
      y = Dot(&s.history[size_t(first - s.base)], &s.coefficients[size_t(phase) * size_t(s.taps)],
              s.taps);
    // The blocker removes the resting level; the cone rounds off the top.
    const float blocked = y - s.dc_previous_in + s.dc_pole * s.dc_previous_out;
    s.dc_previous_in = y;
    s.dc_previous_out = blocked;
    s.cone += s.cone_coefficient * (blocked - s.cone);
    float v = s.cone * 32767.0f;
    v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    s.samples[s.sample_count++] = int16_t(std::lrint(v));
    ++s.next_output;
    if (s.sample_count == Impl::kOutputChunk) emit_samples();
  }
}

void LegacyAudioRenderer::append(float level) {
  Impl& s = *impl_;
  if (level != 0.0f) s.last_nonzero = s.base + s.count;
  s.history[size_t(s.count++)] = level;
  if (s.count < int(s.history.size())) return;
  render_available();
  compact_history();
}

// Keeps only the window of past input that the next output sample needs.
void LegacyAudioRenderer::compact_history() {
  Impl& s = *impl_;
  const int keep = s.taps;
  std::memmove(s.history.data(), s.history.data() + (s.count - keep), size_t(keep) * sizeof(float));
  s.base += s.count - keep;
  s.count = keep;
}

bool LegacyAudioRenderer::listened() const { return output_ && output_->wants_audio(); }

void LegacyAudioRenderer::flush_slots() {
  if (!listened()) {
    position_ += uint64_t(slot_count_);
    slot_count_ = 0;
    return;
  }
  for (int i = 0; i < slot_count_; ++i) append(slots_[i] ? kHighLevel : 0.0f);
  position_ += uint64_t(slot_count_);
  slot_count_ = 0;
  deliver();
}

// Hands over what is rendered so far: a real-time host gets its audio soon.
void LegacyAudioRenderer::deliver() {
  render_available();
  emit_samples();
}

void LegacyAudioRenderer::catch_up(uint64_t tick, uint8_t port61, uint16_t divisor,
                                   uint64_t tone_origin_tick) {
  if (tick <= position_) return;
  if (!listened()) {
    position_ = tick;
    return;
  }
  if (!(port61 & kDataBit) || !(port61 & kGateBit) || divisor == 0) {
    const float level = (port61 & kDataBit) ? kHighLevel : 0.0f;
    for (; position_ < tick; ++position_) append(level);
    deliver();
    return;
  }
  // The tone generator's square wave (high for the first (N+1)/2 of its N
  // clocks), box-filtered per tick: each tick gets the share of it that is
  // high. Time in units of 1/(5 R) PIT clocks keeps every edge exact.
  const uint64_t d = impl_->ticks_per_second;
  const uint64_t period = uint64_t(divisor) * d;
  const uint64_t high = uint64_t((divisor + 1) / 2) * d;
  auto high_time = [&](uint64_t t) {  // high time from the origin up to t
    const uint64_t u = (t - tone_origin_tick) * kPitClock;
    const uint64_t rest = u % period;
    return (u / period) * high + (rest < high ? rest : high);
  };
  for (; position_ < tick && position_ < tone_origin_tick; ++position_) append(kHighLevel);
  uint64_t before = high_time(position_);
  for (; position_ < tick; ++position_) {
    const uint64_t after = high_time(position_ + 1);
    append(kHighLevel * float(double(after - before) / double(kPitClock)));
    before = after;
  }
  deliver();
}

void LegacyAudioRenderer::finish() {
  if (!listened()) return;
  // The samples up to now need input a little beyond it: the speaker is taken
  // to hold its last level there. That look-ahead is not kept as input.
  Impl& s = *impl_;
  render_available();
  const int pad = s.taps / 2 + 1;
  if (s.count + pad > int(s.history.size())) compact_history();
  const int real_count = s.count;
  const int64_t real_last_nonzero = s.last_nonzero;
  const float last = s.history[size_t(s.count - 1)];
  const uint64_t d = s.ticks_per_second;
  for (int i = 0; i < pad; ++i) {
    if (last != 0.0f) s.last_nonzero = s.base + s.count;
    s.history[size_t(s.count++)] = last;
  }
  // Only the samples before the present: (n D) / 48000 < position.
  render_available((position_ * uint64_t(kOutputRate) + d - 1) / d);
  s.count = real_count;
  s.last_nonzero = real_last_nonzero;
  emit_samples();
}

}  // namespace qx::bench
