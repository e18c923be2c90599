// SPDX-License-Identifier: MIT
// The machine in a web page: the picture on a canvas, the speaker through an
// AudioWorklet, the keys from the page. The program's waits give the browser
// its turn: the page stays live while the program runs on its one thread.
// What the page shares with the window (the pace, the picture kept and
// compared, the keys) is PacedHost's; this is the browser's side of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hosts/paced_host.h"
#include "platform/machine/graphics_types.h"

namespace qx {

class WebHost : public PacedHost {
 public:
  // `audio`: the page has a running AudioWorklet to feed. Without one the
  // program runs silently with the same timing. The clock starts now.
  // `work_dir`: the folder of the visitor's files, which the page keeps in
  // its storage.
  WebHost(bool audio, const char* work_dir);

  // A file the editor saves goes into the page's storage first, then into
  // the program's file system, where Load finds it. The storage is one
  // folder: a name in another (a folder below it, "..") is refused as a
  // folder that is not there.
  int save_file(const char* path, const void* bytes, size_t size, Replace replace) override;

  // Puts this picture on the canvas at once (the picture where the clock
  // stopped, at virtual_ms).
  void show(const uint8_t* indices, const uint8_t* palette16, double virtual_ms);
  // Sends the sound still waiting (at the end of a run).
  void finish() { send_sound(); }

 private:
  static constexpr int kPixels = kScreenWidth * kScreenHeight;
  // Rendered sound goes to the page in messages of at least kSendSamples
  // (10 ms, a quarter of the lag) when the browser gets its turn, or of
  // kOutgoing (100 ms).
  static constexpr size_t kSendSamples = 480;
  static constexpr size_t kOutgoing = 4800;

  double wall_ms() override;
  void sleep_ms(uint32_t ms) override;
  void between_slices(Machine& machine, bool take_input, double wall_ms) override;
  void report_sound(double wall_ms) override;
  void queue_sound(const int16_t* samples, size_t count) override;
  void draw(const ShownPicture::Update& update, double virtual_ms) override;
  void send_sound(size_t at_least = 0);

  bool audio_;
  const char* work_dir_;
  bool playing_ = false;   // the worklet plays; held back until the start is over
  uint64_t rendered_ = 0;  // samples made by the renderer since the start
  alignas(4) uint8_t rgba_[kPixels * 4] = {};
  int16_t outgoing_[kOutgoing] = {};
  size_t outgoing_count_ = 0;
};

}  // namespace qx
