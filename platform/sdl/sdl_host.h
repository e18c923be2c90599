// SPDX-License-Identifier: MIT
// A real window titled "Quavex", the default audio device and the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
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
