// SPDX-License-Identifier: MIT
// The speaker renderer as it was before the two-stage design, kept only so
// the audio benchmark can measure the new one against it on the same input
// in the same run: one windowed-sinc polyphase filter over every tick at
// 5 R, the tone generator box-filtered per tick, an 8 Hz DC blocker and a
// 10 kHz one-pole cone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qx {

class Host;

namespace bench {

class LegacyAudioRenderer {
 public:
  static constexpr int kOutputRate = 48000;
  static constexpr int kSlotChunk = 4096;
  // Level 1 of the speaker before the DC blocker (headroom for the edges).
  static constexpr float kHighLevel = 0.5f;
  static constexpr double kDcBlockerHz = 8.0;  // one-pole high-pass corner
  static constexpr double kConeHz = 10000.0;   // one-pole low-pass corner

  explicit LegacyAudioRenderer(int pass_rate);
  ~LegacyAudioRenderer();
  LegacyAudioRenderer(const LegacyAudioRenderer&) = delete;
  LegacyAudioRenderer& operator=(const LegacyAudioRenderer&) = delete;
  // Its filters' magnitude after the band-limiting, at `hz`.
  static double response(double hz);

  void set_output(Host* host) { output_ = host; }

  // One mixer slot at the current tick with level 0 or 1.
  void push_slot(uint8_t level) {
    slots_[slot_count_++] = level;
    if (slot_count_ == kSlotChunk) flush_slots();
  }
  void flush_slots();
  // Whether anybody takes the samples; a stretch nobody listens to is not rendered.
  bool listened() const;

  // Renders from the current position up to `tick` with the speaker held by
  // port 0x61 = port61 and the tone generator at `divisor` (0: not
  // programmed), its square wave started at `tone_origin_tick`.
  void catch_up(uint64_t tick, uint8_t port61, uint16_t divisor, uint64_t tone_origin_tick);

  // Pushes out every sample that can be computed so far (end of a run).
  void finish();

  size_t table_bytes() const;  // the filter's coefficients

 private:
  struct Impl;
  void append(float level);
  void render_available(uint64_t limit = ~0ull);
  void compact_history();
  void emit_samples();
  void deliver();
  std::unique_ptr<Impl> impl_;  // resampler state, set up once
  Host* output_ = nullptr;
  uint64_t position_ = 0;
  int slot_count_ = 0;
  uint8_t slots_[kSlotChunk] = {};
};

}  // namespace bench
}  // namespace qx
