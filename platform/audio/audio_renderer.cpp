// SPDX-License-Identifier: MIT
// The speaker's level timeline becomes 48 kHz audio along two paths that are
// added: the mixer's one-bit slots through the bit decimator and the
// polyphase resampler, and the level changes at exact times (the port, the
// tone generator) as band-limited steps. The speaker model follows. Silence
// costs next to nothing: no lookups, no dot products, the output zeroed.
#include "platform/audio/audio_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/bit_decimator.h"
#include "platform/audio/floor_div.h"
#include "platform/audio/polyphase_resampler.h"
#include "platform/audio/step_synth.h"
#include "platform/audio/voice_edges.h"

namespace qx {

namespace {
constexpr uint8_t kGateBit = 0x01;  // port 0x61: tone generator channel 2 gate
constexpr uint8_t kDataBit = 0x02;  // port 0x61: speaker data
constexpr int kOutputRate = kAudioRate;
constexpr int kSlots = BitDecimator::kSlotsPerGroup;

// Flat up to kPassHz; everything that would fold below kCleanHz is stopped
// by kStopAttenuationDb. Between 20 and 24 kHz aliases may fall: nobody
// hears them, and filters that keep them out too are twice as long.
constexpr double kPassHz = 19500;
constexpr double kCleanHz = 20000;
constexpr double kStopAttenuationDb = 100;
// A tone whose fundamental lies in the stop band has nothing to be heard but
// its average level.
constexpr uint16_t kMinDivisorWithEdges = uint16_t(kPitClock / (kOutputRate - kCleanHz) + 1);

constexpr int kCodeChunk = 4096;   // group codes between compactions
constexpr int kInputChunk = 4096;  // resampler inputs between compactions
constexpr int kOutputChunk = 2048;
// Outputs the edge path keeps pending: a chunk of slots' worth at the lowest
// pass rate it takes, the filters' latency and an edge's width, twice over.
constexpr int kEdgeCapacity = 4096;
constexpr int64_t kLongAgo = INT64_MIN / 4;

}  // namespace

struct AudioRenderer::Design {
  explicit Design(int pass_rate)
      : ticks_per_second(uint64_t(kSlots) * uint64_t(pass_rate)),
        decimator(pass_rate, kOutputRate, kPassHz, kCleanHz, kStopAttenuationDb),
        resampler(ticks_per_second, decimator.ticks_per_sample(), decimator.centre_half_ticks(),
                  kOutputRate, kPassHz, kCleanHz, kStopAttenuationDb),
        steps(kOutputRate, kPassHz, kCleanHz, kStopAttenuationDb) {
    if (VoiceEdgeShape::Suits(pass_rate, kOutputRate, kOutputRate - kCleanHz))
      edges = std::make_unique<VoiceEdgeShape>(steps, ticks_per_second, kOutputRate);
  }

  // Output samples before `tick`: those with n D / F < tick (F the output rate).
  int64_t samples_before(uint64_t tick) const {
    return int64_t((tick * uint64_t(kOutputRate) + ticks_per_second - 1) / ticks_per_second);
  }
  // The time of `tick` in output samples.
  double sample_time(uint64_t tick) const {
    const uint64_t scaled = tick * uint64_t(kOutputRate);
    return double(scaled / ticks_per_second) +
           double(scaled % ticks_per_second) / double(ticks_per_second);
  }

  uint64_t ticks_per_second;  // D = 5 R
  BitDecimator decimator;
  PolyphaseResampler resampler;
  StepShape steps;
  std::unique_ptr<VoiceEdgeShape> edges;  // none where the pass rate does not suit
};

// Everything that changes while sound is rendered, in one copyable piece:
// finish() renders its look-ahead on a copy.
struct AudioRenderer::State {
  State(const Design& d, AudioRenderer& out, Speaker model)
      : design(&d),
        renderer(&out),
        codes(size_t(kCodeChunk + d.decimator.groups_under_filter()), 0),
        inputs(size_t(input_capacity(d) + d.resampler.stride()), 0.0f),
        speaker(model, kOutputRate) {
    if (d.edges) edge_sums.assign(kEdgeCapacity, 0.0f), edge_held.assign(kEdgeCapacity, 0);
  }

  static int input_capacity(const Design& d) {
    return 2 * kInputChunk + 2 * d.resampler.stride() + AudioRenderer::kSlotChunk;
  }

  const Design* design;
  AudioRenderer* renderer;
  uint64_t position = 0;      // ticks fed so far
  uint64_t known = 0;         // level changes are known up to this tick
  int64_t limit = INT64_MAX;  // no output from here on (the look-ahead's end)

  // The slot path. Group k holds ticks 5k .. 5k + 4; the group being filled
  // has the bits of the slots before `position` in it.
  uint8_t partial = 0;
  uint8_t last_slot = 0;       // level of the last slot fed
  uint64_t slots_end = 0;      // tick after the last slot fed
  std::vector<uint8_t> codes;  // codes[i] is group code_base + i
  int64_t code_base = 0;
  int code_count = 0;
  int64_t decimated = 0;               // first group whose samples are not made yet
  int64_t last_code_group = kLongAgo;  // last group with a slot at level 1
  // The resampler's inputs: inputs[i] is sample input_base + i; the buffer is
  // 0 beyond input_count, and all 0 while nothing in it is loud.
  std::vector<float> inputs;
  int64_t input_base = 0;
  int input_count = 0;
  int64_t last_loud_input = kLongAgo;

  // The edge path, which takes the codes instead where it pays: the five
  // streams' levels as the last code it took had them, and for each output
  // from edge_base on the edges' responses and the changes of the number of
  // streams held high after them.
  bool edges_allowed = true;  // false: the slot path alone, as it was before the edges
  bool by_edges = false;
  uint8_t edge_code = 0;
  int edges_held = 0;
  std::vector<float> edge_sums;
  std::vector<int8_t> edge_held;
  int64_t edge_base = 0;
  int64_t edges_busy_until = 0;  // outputs from here on have nothing pending

  // The other path and the output.
  StepSynth steps;
  SpeakerModel speaker;
  bool speaker_resting = true;  // nothing it gives from here on could be heard
  int64_t speaker_rested = 0;   // outputs written as zeros since it rested
  int64_t next_output = 0;
  PolyphaseResampler::Position where;
  int16_t samples[kOutputChunk] = {};
  int sample_count = 0;

  void restart(uint64_t tick);
  void feed_slots(const uint8_t* levels, int count);
  void feed_hold(uint64_t tick, uint8_t port61, uint16_t divisor, uint64_t origin);
  void feed_silence(uint64_t tick);
  void render();
  void emit() {
    if (sample_count > 0) renderer->emit(samples, sample_count);
    sample_count = 0;
  }

 private:
  int reach() const { return design->decimator.groups_under_filter() - 1; }
  void append_code(uint8_t code) {
    if (code_count == int(codes.size())) {
      decimate();
      std::memmove(codes.data(), codes.data() + (code_count - reach()), size_t(reach()));
      code_base += code_count - reach();
      code_count = reach();
    }
    if (code) last_code_group = code_base + code_count;
    codes[size_t(code_count++)] = code;
  }
  void decimate();
  void take_codes(const uint8_t* group_codes, int count);
  void take_edges(int64_t group, uint8_t code);
  void edge_room(int64_t end);
  bool edges_pay(const uint8_t* group_codes, int count) const;
  void feed_quiet_groups(int64_t count);
  void quiet_slot_groups(int64_t count);
  void make_room(int count);
  void push_quiet_inputs(int64_t count);
  void compact_inputs();
  void tone_edges(uint64_t from, uint64_t to, uint16_t divisor, uint64_t origin);
  void put_samples(const float* values, int count);
  void put_silence(int64_t count);
  bool all_quiet() const { return last_loud_input < input_base; }
  bool edges_quiet() const { return edges_held == 0 && next_output >= edges_busy_until; }
};

// Silence from `tick` on, nothing pending.
void AudioRenderer::State::restart(uint64_t tick) {
  const Design& d = *design;
  position = known = tick;
  partial = last_slot = 0;
  slots_end = 0;
  const int64_t group = int64_t(tick / kSlots);
  std::fill(codes.begin(), codes.end(), 0);
  code_base = group - reach();
  code_count = reach();
  decimated = group;
  last_code_group = kLongAgo;
  next_output = d.samples_before(tick);
  where = d.resampler.at(next_output);
  // The next input the slots will make, and zeros before it back to the
  // first one the next output needs.
  const int q = d.decimator.groups_per_sample();
  const int64_t next_input = d.decimator.decimating() ? FloorDiv(group + q - 1, q) : kSlots * group;
  std::fill(inputs.begin(), inputs.end(), 0.0f);
  input_base = std::min(where.first, next_input);
  input_count = int(next_input - input_base);
  last_loud_input = kLongAgo;
  by_edges = false;
  edge_code = 0;
  edges_held = 0;
  std::fill(edge_sums.begin(), edge_sums.end(), 0.0f);
  std::fill(edge_held.begin(), edge_held.end(), int8_t{0});
  edge_base = next_output - (d.edges ? d.edges->width() : 0);
  edges_busy_until = next_output;
  steps.reset(0);
  speaker.reset();
  speaker_resting = true;
  speaker_rested = 0;
  limit = INT64_MAX;
}

// Makes the samples of the groups appended since the last call.
void AudioRenderer::State::decimate() {
  const BitDecimator& dec = design->decimator;
  const int64_t end = code_base + code_count;
  if (decimated >= end) return;
  if (!dec.decimating()) {
    make_room(int(end - decimated) * kSlots);
    for (int64_t k = decimated; k < end; ++k) {
      const uint8_t code = codes[size_t(k - code_base)];
      for (int b = 0; b < kSlots; ++b) {
        if (code >> b & 1) last_loud_input = input_base + input_count;
        inputs[size_t(input_count++)] = float(code >> b & 1);
      }
    }
    decimated = end;
    return;
  }
  const int q = dec.groups_per_sample();
  int64_t k = FloorDiv(decimated + q - 1, q) * q;  // the next group that completes a sample
  make_room(int(FloorDiv(end - 1, q) - FloorDiv(k - 1, q)));
  const int r = reach();
  for (; k < end; k += q) {
    float v = 0;
    if (k - last_code_group <= r) v = dec.sample(&codes[size_t(k - code_base)]);
    if (v != 0.0f) last_loud_input = input_base + input_count;
    inputs[size_t(input_count++)] = v;
  }
  decimated = end;
}

// `count` groups of silent slots.
void AudioRenderer::State::feed_quiet_groups(int64_t count) {
  if (count > 0 && edge_code != 0) take_edges(code_base + code_count, 0);
  quiet_slot_groups(count);
}

// The same for the slot path alone.
void AudioRenderer::State::quiet_slot_groups(int64_t count) {
  // The samples that still have earlier slots under the filter.
  for (; count > 0 && code_base + code_count - last_code_group <= reach(); --count) append_code(0);
  decimate();
  if (count == 0) return;
  // The rest are 0: no lookups, and the codes are only ever zeros.
  const BitDecimator& dec = design->decimator;
  const int64_t first = code_base + code_count;
  const int q = dec.groups_per_sample();
  const int64_t made =
      dec.decimating() ? FloorDiv(first + count - 1, q) - FloorDiv(first - 1, q) : kSlots * count;
  std::fill(codes.begin(), codes.begin() + reach(), 0);
  code_base = first + count - reach();
  code_count = reach();
  decimated = first + count;
  push_quiet_inputs(made);
}

// Room for `count` more inputs.
void AudioRenderer::State::make_room(int count) {
  if (input_count + count <= input_capacity(*design)) return;
  render();
  compact_inputs();
}

void AudioRenderer::State::push_quiet_inputs(int64_t count) {
  const int capacity = input_capacity(*design);
  while (count > 0) {
    if (input_count == capacity) {
      render();
      compact_inputs();
    }
    const int n = int(std::min<int64_t>(count, capacity - input_count));
    input_count += n;  // the buffer is 0 there already
    count -= n;
  }
}

// Keeps only the inputs that outputs still to come need.
void AudioRenderer::State::compact_inputs() {
  const int64_t end = input_base + input_count;
  const int64_t keep_from = std::clamp(where.first, input_base, end);
  const int drop = int(keep_from - input_base);
  if (drop == 0) return;
  const int keep = input_count - drop;
  if (!all_quiet()) {
    std::memmove(inputs.data(), inputs.data() + drop, size_t(keep) * sizeof(float));
    std::fill(inputs.begin() + keep, inputs.begin() + input_count, 0.0f);
  }
  input_base = keep_from;
  input_count = keep;
}

// The codes of the next groups, to the edge path where it pays and else to
// the slot path. Each takes the level as the codes it gets have it (zeros
// meanwhile), so where they take turns every level the one leaves the other
// takes up at the same tick, and their sum is the whole.
void AudioRenderer::State::take_codes(const uint8_t* group_codes, int count) {
  if (count == 0) return;
  by_edges = design->edges && edges_allowed && edges_pay(group_codes, count);
  if (by_edges) {
    const int64_t first = code_base + code_count;
    for (int k = 0; k < count; ++k)
      if (group_codes[k] != edge_code) take_edges(first + k, group_codes[k]);
    quiet_slot_groups(count);
    return;
  }
  if (edge_code != 0) take_edges(code_base + code_count, 0);
  for (int k = 0; k < count; ++k) append_code(group_codes[k]);
}

// Whether the edges in these codes cost less than filtering their slots.
bool AudioRenderer::State::edges_pay(const uint8_t* group_codes, int count) const {
  // Bits set in each 5-bit code (no popcount instruction in every build).
  static constexpr uint8_t kBits[BitDecimator::kCodes] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2,
                                                          3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3,
                                                          3, 4, 2, 3, 3, 4, 3, 4, 4, 5};
  int edges = 0;
  uint8_t last = edge_code;
  for (int k = 0; k < count; ++k) {
    edges += kBits[group_codes[k] ^ last];
    last = group_codes[k];
  }
  const Design& d = *design;
  const double per_edge = d.edges->width() * (d.edges->exact() ? 1.0 : 16.0);
  const double per_group = (d.decimator.decimating() ? double(d.decimator.groups_under_filter()) /
                                                           d.decimator.groups_per_sample()
                                                     : 0.0) +
                           double(d.resampler.stride()) * (d.resampler.exact() ? 1.0 : 2.0) *
                               kSlots * double(kOutputRate) / double(d.ticks_per_second);
  return edges * per_edge <= count * per_group;
}

// The edges of the five streams at the start of `group`.
void AudioRenderer::State::take_edges(int64_t group, uint8_t code) {
  unsigned changed = unsigned(code ^ edge_code);
  if (changed == 0) return;
  edge_code = code;
  const VoiceEdgeShape& e = *design->edges;
  const int width = e.width();
  for (int b = 0; changed != 0; ++b, changed >>= 1) {
    if (!(changed & 1)) continue;
    const uint64_t tick = uint64_t(group) * kSlots + uint64_t(b);
    const int64_t first = e.first_output(tick);
    edge_room(first + width + 1);
    const bool rising = code >> b & 1;
    e.add(tick, rising, &edge_sums[size_t(first - edge_base)]);
    edge_held[size_t(first + width - edge_base)] =
        int8_t(edge_held[size_t(first + width - edge_base)] + (rising ? 1 : -1));
    edges_busy_until = std::max(edges_busy_until, first + width + 1);
  }
}

// Room for outputs up to `end`: what is rendered is dropped. An edge near
// the present starts a little before the next output (outputs never made
// at the start of the sound): there is room for that before it.
void AudioRenderer::State::edge_room(int64_t end) {
  if (end - edge_base <= kEdgeCapacity) return;
  const int lead = design->edges->width();
  const int keep = int(std::max<int64_t>(edges_busy_until - next_output, 0));
  if (keep > 0) {
    std::memmove(edge_sums.data() + lead, edge_sums.data() + (next_output - edge_base),
                 size_t(keep) * sizeof(float));
    std::memmove(edge_held.data() + lead, edge_held.data() + (next_output - edge_base),
                 size_t(keep));
  }
  std::fill(edge_sums.begin(), edge_sums.begin() + lead, 0.0f);
  std::fill(edge_sums.begin() + lead + keep, edge_sums.end(), 0.0f);
  std::fill(edge_held.begin(), edge_held.begin() + lead, int8_t{0});
  std::fill(edge_held.begin() + lead + keep, edge_held.end(), int8_t{0});
  edge_base = next_output - lead;
}

void AudioRenderer::State::feed_slots(const uint8_t* levels, int count) {
  if (count <= 0) return;
  // The mixer holds the speaker: the level the port held ends here.
  if (steps.level() != 0.0f) steps.step_to(design->sample_time(position), 0.0f);
  known = position + uint64_t(count);
  uint8_t group_codes[AudioRenderer::kSlotChunk / kSlots + 1];
  int groups = 0;
  int i = 0;
  if (int bit = int(position % kSlots); bit != 0) {
    for (; i < count && bit < kSlots; ++i, ++bit) partial = uint8_t(partial | levels[i] << bit);
    if (bit == kSlots) group_codes[groups++] = partial, partial = 0;
  }
  for (; i + kSlots <= count; i += kSlots)
    group_codes[groups++] = uint8_t(levels[i] | levels[i + 1] << 1 | levels[i + 2] << 2 |
                                    levels[i + 3] << 3 | levels[i + 4] << 4);
  for (int bit = 0; i < count; ++i, ++bit) partial = uint8_t(partial | levels[i] << bit);
  take_codes(group_codes, groups);
  decimate();
  position += uint64_t(count);
  last_slot = levels[count - 1];
  slots_end = position;
}

// Silent slots up to `tick`.
void AudioRenderer::State::feed_silence(uint64_t tick) {
  if (tick <= position) return;
  if (position % kSlots != 0) {
    const uint64_t boundary = position - position % kSlots + kSlots;
    if (tick < boundary) {
      position = tick;
      return;
    }
    take_codes(&partial, 1);
    partial = 0;
    position = boundary;
  }
  feed_quiet_groups(int64_t((tick - position) / kSlots));
  position = tick;
}

void AudioRenderer::State::feed_hold(uint64_t tick, uint8_t port61, uint16_t divisor,
                                     uint64_t origin) {
  const Design& d = *design;
  float level = (port61 & kDataBit) ? 1.0f : 0.0f;
  const bool tone = level != 0.0f && (port61 & kGateBit) && divisor != 0;
  if (tone && divisor < kMinDivisorWithEdges) level = float((divisor + 1) / 2) / float(divisor);
  if (!tone || divisor < kMinDivisorWithEdges) {
    steps.step_to(d.sample_time(position), level);
    known = tick;
    feed_silence(tick);
    render();
    return;
  }
  // A few milliseconds at a time, so the pending edges never fill up.
  const uint64_t chunk = d.ticks_per_second / 64;
  while (position < tick) {
    const uint64_t to = std::min(tick, position + chunk);
    tone_edges(position, to, divisor, origin);
    known = to;
    feed_silence(to);
    render();
  }
}

// The tone generator's square wave over [from, to): high for the first
// (N + 1) / 2 of its N clocks, each edge at its exact time.
void AudioRenderer::State::tone_edges(uint64_t from, uint64_t to, uint16_t divisor,
                                      uint64_t origin) {
  const Design& d = *design;
  if (from < origin) {  // the output is high until the count starts
    steps.step_to(d.sample_time(from), 1.0f);
    from = std::min(origin, to);
  }
  if (from >= to) return;
  const uint64_t n = divisor, high = (n + 1) / 2, ticks = d.ticks_per_second;
  // Time since the origin in 1 / D clocks of the timer.
  const uint64_t u = (from - origin) * kPitClock;
  const uint64_t period = n * ticks, cycle = u / period;
  bool rising = u % period >= high * ticks;  // the next edge rises
  steps.step_to(d.sample_time(from), rising ? 0.0f : 1.0f);
  uint64_t clock = rising ? (cycle + 1) * n : cycle * n + high;  // of the next edge
  const uint64_t end = (to - origin) * kPitClock;
  const double origin_time = d.sample_time(origin);
  const double samples_per_clock = double(kOutputRate) / double(kPitClock);
  for (; clock * ticks < end; rising = !rising) {
    steps.step_to(origin_time + double(clock) * samples_per_clock, rising ? 1.0f : 0.0f);
    clock += rising ? high : n - high;
  }
}

// Rounds to 16 bits, half up, within full scale.
void AudioRenderer::State::put_samples(const float* values, int count) {
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, kOutputChunk - sample_count);
    int16_t* out = samples + sample_count;
    for (int i = 0; i < n; ++i) {
      const float v = std::clamp(values[done + i] * 32767.0f, -32768.0f, 32767.0f);
      out[i] = int16_t(int(v + 32768.5f) - 32768);
    }
    sample_count += n;
    done += n;
    if (sample_count == kOutputChunk) emit();
  }
}

void AudioRenderer::State::put_silence(int64_t count) {
  while (count > 0) {
    const int n = int(std::min<int64_t>(count, kOutputChunk - sample_count));
    std::memset(samples + sample_count, 0, size_t(n) * sizeof(int16_t));
    sample_count += n;
    count -= n;
    if (sample_count == kOutputChunk) emit();
  }
}

// Computes every output whose inputs are all known, a block at a time.
void AudioRenderer::State::render() {
  constexpr int kBlock = 256;
  const Design& d = *design;
  const PolyphaseResampler& resampler = d.resampler;
  const int64_t by_slots = resampler.outputs_before(input_base + input_count);
  const int64_t by_steps =
      int64_t(known * uint64_t(kOutputRate) / d.ticks_per_second) - d.steps.reach() + 1;
  // The edges still to come lie in the group being filled or later: they
  // touch no output before the first of its first tick.
  const int64_t by_edge_path =
      d.edges ? d.edges->first_output(uint64_t(code_base + code_count) * kSlots) : by_steps;
  const int64_t end = std::min({by_slots, by_steps, by_edge_path, limit});
  while (next_output < end) {
    if (where.first > last_loud_input && steps.quiet() && edges_quiet() && speaker_resting) {
      // Silence up to the end: nothing to compute.
      put_silence(end - next_output);
      speaker_rested += end - next_output;
      resampler.advance(where, end - next_output);
      next_output = end;
      break;
    }
    const int count = int(std::min<int64_t>(end - next_output, kBlock));
    float block[kBlock];
    int i = 0;
    for (; i < count && where.first <= last_loud_input; ++i) {
      block[i] = resampler.output(&inputs[size_t(where.first - input_base)], where);
      resampler.advance(where);
    }
    if (i < count) {
      std::fill(block + i, block + count, 0.0f);
      resampler.advance(where, count - i);
    }
    if (!steps.steady()) {
      for (int j = 0; j < count; ++j) block[j] += steps.at(d.steps, next_output + j);
    } else if (const float level = steps.level(); level != 0.0f) {
      for (int j = 0; j < count; ++j) block[j] += level;
    }
    if (!edges_quiet()) {
      // A stream held high after its edge is a fifth of a full step.
      edge_room(next_output + count);
      float* sums = &edge_sums[size_t(next_output - edge_base)];
      int8_t* held = &edge_held[size_t(next_output - edge_base)];
      for (int j = 0; j < count; ++j) {
        edges_held += held[j];
        block[j] += sums[j] + 0.2f * float(edges_held);
        sums[j] = 0.0f;
        held[j] = 0;
      }
    }
    const bool silent_after = block[count - 1] == 0.0f;
    if (speaker_rested > 0) speaker.rest(speaker_rested), speaker_rested = 0;
    speaker.process(block, count);
    speaker_resting = silent_after && speaker.at_rest();
    put_samples(block, count);
    next_output += count;
  }
}

AudioRenderer::AudioRenderer(int pass_rate, Speaker speaker)
    : pass_rate_(pass_rate), speaker_(speaker) {}

AudioRenderer::~AudioRenderer() = default;

void AudioRenderer::prepare() {
  if (live_) return;
  design_ = std::make_unique<Design>(pass_rate_);
  live_ = std::make_unique<State>(*design_, *this, speaker_);
  live_->edges_allowed = edge_path_;
  live_->restart(unheard_position_);
}

void AudioRenderer::set_speaker(Speaker speaker) {
  speaker_ = speaker;
  if (live_) live_->speaker.set(speaker);
}

void AudioRenderer::set_edge_path(bool allowed) {
  edge_path_ = allowed;
  if (live_) live_->edges_allowed = allowed;
}

uint64_t AudioRenderer::position_ticks() const {
  return live_ ? live_->position : unheard_position_;
}

void AudioRenderer::pass_unheard(uint64_t tick) {
  (live_ ? live_->position : unheard_position_) = tick;
}

size_t AudioRenderer::table_bytes() const {
  if (!design_) return 0;
  return design_->decimator.table_bytes() + design_->resampler.table_bytes() +
         design_->steps.table_bytes() + (design_->edges ? design_->edges->table_bytes() : 0);
}

void AudioRenderer::emit(const int16_t* samples, int count) {
  if (output_) output_->take(samples, size_t(count));
}

bool AudioRenderer::listened() const { return output_ && output_->listening(); }

bool AudioRenderer::heard() {
  if (!listened()) return skipped_ = true, false;
  if (!live_)
    prepare();
  else if (skipped_)
    live_->restart(live_->position);
  skipped_ = false;
  return true;
}

void AudioRenderer::flush_slots() {
  if (slot_count_ == 0) return;
  if (slot_tap_) slot_tap_(slot_tap_context_, slots_, slot_count_);
  const int count = slot_count_;
  slot_count_ = 0;
  if (!heard()) {
    pass_unheard(position_ticks() + uint64_t(count));
    return;
  }
  live_->feed_slots(slots_, count);
  live_->render();
  live_->emit();
}

void AudioRenderer::catch_up(uint64_t tick, uint8_t port61, uint16_t divisor,
                             uint64_t tone_origin_tick) {
  if (tick <= position_ticks()) return;
  if (hold_tap_) hold_tap_(hold_tap_context_, tick, port61, divisor, tone_origin_tick);
  if (!heard()) {
    pass_unheard(tick);
    return;
  }
  live_->feed_hold(tick, port61, divisor, tone_origin_tick);
  live_->emit();
}

void AudioRenderer::finish() {
  flush_slots();
  if (!heard()) return;
  // The samples up to now need input a little beyond it: the speaker is
  // taken to hold its last level there. That look-ahead is rendered on a
  // copy and not kept as input.
  const Design& d = *design_;
  const std::unique_ptr<State> copy = std::make_unique<State>(*live_);
  State& s = *copy;
  const uint64_t now = s.position;
  if (s.slots_end == now && s.last_slot) s.steps.step_to(d.sample_time(now), 1.0f);
  s.limit = d.samples_before(now);
  const uint64_t ahead =
      uint64_t(d.resampler.taps() + 2) * uint64_t(d.decimator.ticks_per_sample()) +
      uint64_t(kSlots) * uint64_t(d.decimator.groups_under_filter() + 2) +
      uint64_t(d.steps.reach() + 2) * d.ticks_per_second / kOutputRate + 1;
  s.known = now + ahead;
  s.feed_silence(now + ahead);
  s.render();
  s.emit();
  live_->speaker = s.speaker;
  live_->speaker_resting = s.speaker_resting;
  live_->speaker_rested = s.speaker_rested;
  live_->edges_held = s.edges_held;
  live_->next_output = s.next_output;
  live_->where = s.where;
}

}  // namespace qx
