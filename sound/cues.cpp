// SPDX-License-Identifier: MIT
// Cue tones on the tone generator (timer channel 2 gated onto the speaker).
#include "sound/cues.h"

#include "core/quavex.h"
#include "sound/sound_state.h"

namespace qx {

namespace {
constexpr uint8_t kToneBits = 0x03;   // port 0x61: gate of channel 2, speaker data
constexpr uint16_t kLowestTone = 19;  // below this the divisor would not fit
}  // namespace

void CueTone(Quavex& q, uint16_t hz) {
  if (!q.sound.SoundCues || hz < kLowestTone) return;
  q.m.set_tone_divisor(uint16_t(kPitClock / hz));
  q.m.out_port61(uint8_t(q.m.in_port61() | kToneBits));
  q.events.tone(hz);
}

void StopTone(Quavex& q) {
  q.m.out_port61(uint8_t(q.m.in_port61() & ~kToneBits));
  q.events.tone(0);
}

void Cue(Quavex& q, uint16_t hz, uint32_t ms) {
  CueTone(q, hz);
  q.m.pause_ms(ms);
  StopTone(q);
}

}  // namespace qx
