/*
 * Keeps the position in machine ticks: a flush advances it by one tick per buffered slot, and
 * catch_up only ever moves it forward.
 */
#include "platform/audio_renderer.h"

#include "platform/host.h"

namespace qx {
struct AudioRenderer::Impl {};
AudioRenderer::AudioRenderer(int) {}
AudioRenderer::~AudioRenderer() = default;
void AudioRenderer::flush_slots() {
  position_ += slot_count_;
  slot_count_ = 0;
}
void AudioRenderer::catch_up(uint64_t tick, uint8_t, uint16_t, uint64_t) {
  if (tick > position_) position_ = tick;
}
void AudioRenderer::finish() {}
}  // namespace qx
