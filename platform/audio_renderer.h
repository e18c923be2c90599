// Turns the one-bit speaker's level timeline into band-limited 48 kHz audio.
// Input time runs in machine ticks (1 / (5 R) s). The mixer pushes one level
// per slot; everything else (silence, tone generator square waves) is
// rendered from the port state between changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

class Host;

class AudioRenderer {
 public:
  static constexpr int kOutputRate = 48000;
  static constexpr int kSlotChunk = 4096;

  explicit AudioRenderer(int pass_rate);
  ~AudioRenderer();
  AudioRenderer(const AudioRenderer&) = delete;
  AudioRenderer& operator=(const AudioRenderer&) = delete;

  void set_output(Host* host) { output_ = host; }

  // One mixer slot at the current tick with level 0 or 1.
  void push_slot(uint8_t level) {
    slots_[slot_count_++] = level;
    if (slot_count_ == kSlotChunk) flush_slots();
  }
  void flush_slots();

  // Renders from the current position up to `tick` with the speaker held by
  // port 0x61 = port61 and the tone generator at `divisor` (0: not
  // programmed), its square wave started at `tone_origin_tick`.
  void catch_up(uint64_t tick, uint8_t port61, uint16_t divisor,
                uint64_t tone_origin_tick);

  // Pushes out every sample that can be computed so far (end of a run).
  void finish();

  uint64_t position_ticks() const { return position_; }
  uint64_t samples_emitted() const { return emitted_; }

 private:
  struct Impl;
  Impl* impl_ = nullptr;  // resampler state, set up once
  Host* output_ = nullptr;
  uint64_t position_ = 0;
  uint64_t emitted_ = 0;
  int slot_count_ = 0;
  uint8_t slots_[kSlotChunk] = {};
};

}  // namespace qx
