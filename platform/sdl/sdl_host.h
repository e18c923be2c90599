// SPDX-License-Identifier: MIT
// A real window titled "Quavex", the default audio device and the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/hosts/paced_host.h"

namespace qx {

class SdlHost : public PacedHost {
 public:
  SdlHost();
  ~SdlHost() override;
  // Opens the window and the audio device; false with a message when there
  // is no display. No audio device: silent, same timing, one notice.
  bool open();
  void close();

  // How far the clock may run ahead before a wait sleeps: where the program
  // goes on, a little (keys are read up to that much later, what it plays is
  // heard that much later); inside a long pause or a speaker loop, where
  // nothing the program does depends on the clock, much more, so that a
  // pause costs a sleep only for each picture that changes and at its end.
  // So that the lag stays within AudioPacer's bounds with the device's block
  // (sdl_audio.h), less sound is kept queued than the pacer's default, still
  // well more than a block, so the device never runs dry
  // (tests/audio_pacer_test.cpp holds the figures to that).
  static constexpr double kAheadMs = 12.0;
  static constexpr double kAheadInsideMs = 100.0;
  static constexpr double kLagMs = 32.0;
  static constexpr Timing kTiming{
      // The window sleeps on the display's connection, so an event wakes it
      // at once; the slices end this often all the same for the sound
      // device's reports.
      .max_sleep_ms = 50,
      // The window's world moves on while the program runs (SDL takes the
      // display's events in its own time), so a program behind the clock
      // need not sleep.
      .yield_every_ms = std::numeric_limits<double>::infinity(),
      .lag_ms = kLagMs,
      .ahead_ms = kAheadMs,
      .ahead_inside_ms = kAheadInsideMs,
  };

 private:
  double wall_ms() override;
  void sleep_ms(uint32_t ms) override;
  void between_slices(Machine& machine, bool take_input, double wall_ms) override;
  void report_sound(double wall_ms) override;
  void queue_sound(const int16_t* samples, size_t count) override;
  void draw(const ShownPicture::Update& update, double virtual_ms) override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qx
