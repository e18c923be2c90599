// SPDX-License-Identifier: MIT
// Turns the one-bit speaker's level timeline into band-limited 48 kHz audio.
// Input time runs in machine ticks (1 / (5 R) s). The mixer pushes one level
// per slot; everything else (silence, the speaker held by the port, the tone
// generator's square wave) is rendered from the port state between changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/audio_rates.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/speaker_model.h"

namespace qx {

class AudioRenderer {
 public:
  static constexpr int kSlotChunk = 4096;

  explicit AudioRenderer(int pass_rate, Speaker speaker = kDefaultSpeaker);
  ~AudioRenderer();  // where Design and State are complete
  AudioRenderer(const AudioRenderer&) = delete;
  AudioRenderer& operator=(const AudioRenderer&) = delete;

  // The sound model after the band-limiting; chosen before any sound.
  void set_speaker(Speaker speaker);
  // Whether the mixer's slots may go by their voices' edges where that pays
  // (the default), or always through the slot filters (for comparison).
  void set_edge_path(bool allowed);

  // Where the samples go; none: nobody listens.
  void set_output(AudioSink* sink) { output_ = sink; }
  // Observers of the input as it is rendered (tests, tools): the raw slot
  // levels, and each stretch held by the port and the tone generator.
  using SlotTap = void (*)(void* context, const uint8_t* levels, int count);
  void set_slot_tap(SlotTap tap, void* context) { slot_tap_ = tap, slot_tap_context_ = context; }
  using HoldTap = void (*)(void* context, uint64_t tick, uint8_t port61, uint16_t divisor,
                           uint64_t tone_origin_tick);
  void set_hold_tap(HoldTap tap, void* context) { hold_tap_ = tap, hold_tap_context_ = context; }

  // One mixer slot at the current tick with level 0 or 1.
  void push_slot(uint8_t level) {
    slots_[slot_count_++] = level;
    if (slot_count_ == kSlotChunk) flush_slots();
  }
  // Slots at the current tick and after it, given as port 0x61 values (the
  // speaker's level is the data bit).
  void push_slots(const uint8_t* port61_values, int count) {
    while (count > 0) {
      const int n = count < kSlotChunk - slot_count_ ? count : kSlotChunk - slot_count_;
      uint8_t* out = slots_ + slot_count_;
      for (int i = 0; i < n; ++i) out[i] = (port61_values[i] >> 1) & 1;
      slot_count_ += n;
      port61_values += n;
      count -= n;
      if (slot_count_ == kSlotChunk) flush_slots();
    }
  }
  void flush_slots();
  bool tapped() const { return slot_tap_ != nullptr; }
  // Whether anybody takes the samples; a stretch nobody listens to is not rendered.
  bool listened() const;

  // Renders from the current position up to `tick` with the speaker held by
  // port 0x61 = port61 and the tone generator at `divisor` (0: not
  // programmed), its square wave started at `tone_origin_tick`.
  void catch_up(uint64_t tick, uint8_t port61, uint16_t divisor, uint64_t tone_origin_tick);

  // Pushes out every sample before the present, the speaker taken to hold
  // its level beyond it (end of a run).
  void finish();

  uint64_t position_ticks() const;
  // The filters are designed when sound is first rendered; this designs
  // them now (for the benchmark). Their tables' size, 0 before.
  void prepare();
  size_t table_bytes() const;

 private:
  struct Design;
  struct State;
  void emit(const int16_t* samples, int count);
  // Whether the samples are taken now; after a stretch nobody took, the
  // rendering starts afresh at the present.
  bool heard();
  void pass_unheard(uint64_t tick);  // the position moves on, nothing rendered
  int pass_rate_;
  Speaker speaker_;
  bool edge_path_ = true;
  uint64_t unheard_position_ = 0;   // the position before anything was rendered
  std::unique_ptr<Design> design_;  // filters, set up when first heard
  std::unique_ptr<State> live_;
  AudioSink* output_ = nullptr;
  SlotTap slot_tap_ = nullptr;
  void* slot_tap_context_ = nullptr;
  HoldTap hold_tap_ = nullptr;
  void* hold_tap_context_ = nullptr;
  bool skipped_ = false;  // a stretch went unheard: start afresh when heard again
  int slot_count_ = 0;
  uint8_t slots_[kSlotChunk] = {};
};

}  // namespace qx
