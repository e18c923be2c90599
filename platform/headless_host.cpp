/*
 * Passes pictures and sound straight on to callbacks, each with its own context pointer; without a
 * callback sound is dropped, while pictures are still counted.
 */
#include "platform/headless_host.h"

#include "platform/machine.h"

namespace qx {
void HeadlessHost::schedule_key(double, double, uint8_t) {}
void HeadlessHost::hold_key(uint8_t) {}
void HeadlessHost::on_time(Machine&) {}
void HeadlessHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
  ++frames_;
  if (frame_fn_) frame_fn_(frame_context_, indices, palette16, frame);
}
void HeadlessHost::audio(const int16_t* samples, size_t count) {
  if (audio_fn_) audio_fn_(audio_context_, samples, count);
}
}  // namespace qx
