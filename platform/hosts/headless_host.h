// SPDX-License-Identifier: MIT
// A host with no window, no sound device and no sleeping: the clock jumps.
// Scheduled key presses arrive at their virtual times; frames and audio go to
// optional callbacks (a recorder's files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/host.h"
#include "platform/machine/key_input_file.h"

namespace qx {

class HeadlessHost : public Host {
 public:
  using FrameFn = void (*)(void* context, const uint8_t* indices, const uint8_t* palette16,
                           uint64_t frame);
  using AudioFn = void (*)(void* context, const int16_t* samples, size_t count);
  // Key events (a press and its release count two) the host can hold.
  static constexpr int kMaxEvents = 64;

  // A physical key pressed at `press_ms` and released at `release_ms`.
  void schedule_key(double press_ms, double release_ms, uint8_t scan_code);
  // A key held from the start (delivered at time 0).
  void hold_key(uint8_t scan_code);
  // Key events of an input file, in time order, each delivered at the first
  // tick at or after its time; the host keeps the pointer, not the events.
  void play(const TimedKey* keys, size_t count) { played_ = keys, played_count_ = count; }
  void on_frame(FrameFn fn, void* context) { frame_fn_ = fn, frame_context_ = context; }
  void on_audio(AudioFn fn, void* context) { audio_fn_ = fn, audio_context_ = context; }

  void on_time(Machine& machine) override;
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override;
  void audio(const int16_t* samples, size_t count) override;
  bool wants_audio() const override { return audio_fn_ != nullptr; }
  bool wants_frames() const override { return frame_fn_ != nullptr; }

  uint64_t frames_presented() const { return frames_; }

 private:
  struct KeyEvent {
    double at_ms;
    uint8_t code;  // set-1, bit 7 on release
  };
  void add_event(double at_ms, uint8_t code);
  KeyEvent events_[kMaxEvents] = {};
  int event_count_ = 0;
  int next_event_ = 0;
  const TimedKey* played_ = nullptr;
  size_t played_count_ = 0;
  size_t next_played_ = 0;
  FrameFn frame_fn_ = nullptr;
  void* frame_context_ = nullptr;
  AudioFn audio_fn_ = nullptr;
  void* audio_context_ = nullptr;
  uint64_t frames_ = 0;
};

}  // namespace qx
