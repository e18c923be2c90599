// SPDX-License-Identifier: MIT
// Where rendered sound goes: the renderer hands its samples to a sink it is
// given and knows nothing else of who plays or keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // The next rendered samples, kAudioRate mono, in order from the start.
  virtual void take(const int16_t* samples, size_t count) = 0;
  // False when nobody listens: the renderer then makes no samples at all.
  virtual bool listening() const = 0;
};

}  // namespace qx
