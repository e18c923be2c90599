// SPDX-License-Identifier: MIT
// The default sound device through SDL's queue, reporting to the AudioPacer
// that holds the virtual clock to it.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/hosts/audio_pacer.h"

namespace qx {

class SdlAudio {
 public:
  // The device takes this many samples at a time (21.3 ms): its thread wakes
  // 47 times a second, and its block is part of the lag.
  static constexpr int kBlockSamples = 1024;

  explicit SdlAudio(AudioPacer& pacer) : pacer_(pacer) {}
  // Opens the default device; false, having said so once, when there is
  // none. The audio library's own complaints are kept off the terminal.
  bool open();
  // Lays the pacer's cushion of silence down before anything else and holds
  // the device back until the program first waits with something to watch.
  void lay_cushion();
  void close();

  // Tells the pacer how far the device has got.
  void report(double wall_ms);
  // Rendered samples on their way to the device (the pacer has counted them).
  void give(const int16_t* samples, size_t count, double wall_ms);

 private:
  AudioPacer& pacer_;
  SDL_AudioDeviceID device_ = 0;
  bool playing_ = false;  // the device has been started
};

}  // namespace qx
