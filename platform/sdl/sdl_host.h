// SPDX-License-Identifier: MIT
// A real window titled "Quavex", the default audio device and the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/machine/host.h"

namespace qx {

class SdlHost : public Host {
 public:
  SdlHost();
  ~SdlHost() override;
  // Opens the window and the audio device; false with a message when there
  // is no display. No audio device: silent, same timing, one notice.
  bool open();
  void close();

  void on_time(Machine& machine) override;
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override;
  void audio(const int16_t* samples, size_t count) override;
  void keep_pace(Machine& machine) override;
  bool wants_audio() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qx
