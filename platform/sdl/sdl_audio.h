// SPDX-License-Identifier: MIT
// The default sound device through SDL's queue, with the virtual clock held
// to it by an AudioPacer.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/hosts/audio_pacer.h"

namespace qx {

class SdlAudio {
 public:
  // Opens the default device and lays the cushion down before anything
  // else; without a device says so once and the pacer follows the wall clock.
  // The audio library's own complaints are kept off the terminal.
  void open(double wall_ms);
  void close();
  bool active() const { return device_ != 0; }

  // Tells the pacer how far the device has got.
  void report(double wall_ms);
  // Rendered samples on their way to the device.
  void give(const int16_t* samples, size_t count, double wall_ms);
  AudioPacer& pacer() { return pacer_; }

 private:
  SDL_AudioDeviceID device_ = 0;
  bool playing_ = false;  // the device has been started
  AudioPacer pacer_;
};

}  // namespace qx
