// SPDX-License-Identifier: MIT
// The machine in a web page: the picture on a canvas, the speaker through an
// AudioWorklet, the keys from the page. The program's waits give the browser
// its turn: the page stays live while the program runs on its one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hosts/audio_pacer.h"
#include "platform/machine/graphics_types.h"
#include "platform/machine/host.h"

namespace qx {

class WebHost : public Host {
 public:
  // `audio`: the page has a running AudioWorklet to feed. Without one the
  // program runs silently with the same timing.
  explicit WebHost(bool audio);

  void on_time(Machine& machine) override;
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override;
  void audio(const int16_t* samples, size_t count) override;
  void keep_pace(Machine& machine) override;
  // A device that stopped taking sound is left: the program goes on silently.
  bool wants_audio() const override { return audio_ && pacer_.has_device(); }

  // Puts this picture on the canvas at once (the picture where the clock stopped).
  void show(const uint8_t* indices, const uint8_t* palette16);
  // Sends the sound still waiting (at the end of a run).
  void finish() { send_sound(); }

 private:
  static constexpr int kPixels = kScreenWidth * kScreenHeight;
  // Rendered sound goes to the page in messages of at least kSendSamples
  // (10 ms, a quarter of the lag) when the browser gets its turn, or of
  // kOutgoing (100 ms).
  static constexpr size_t kSendSamples = 480;
  static constexpr size_t kOutgoing = 4800;

  void begin();
  void send_sound(size_t at_least = 0);
  void wait_until_due(const Machine& machine);
  void report_consumption();
  void take_input(Machine& machine);
  void draw();

  bool audio_;
  bool started_ = false;
  const Machine* machine_ = nullptr;
  AudioPacer pacer_;
  double last_yield_ms_ = 0;
  uint64_t rendered_ = 0;  // samples made by the renderer since the start

  bool picture_new_ = false;
  bool shown_any_ = false;
  uint8_t indices_[kPixels] = {};  // the last picture given
  uint8_t palette_[16] = {};
  uint8_t shown_[kPixels] = {};  // the picture on the canvas
  uint8_t shown_palette_[16] = {};
  alignas(4) uint8_t rgba_[kPixels * 4] = {};
  int16_t outgoing_[kOutgoing] = {};
  size_t outgoing_count_ = 0;
};

}  // namespace qx
