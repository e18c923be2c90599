// SPDX-License-Identifier: MIT
// Cue tones on the tone generator: the short sounds every part of the
// program gives.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

// Starts the tone generator at hz while SoundCues is on (18 Hz or less: as it was).
void CueTone(Quavex& q, uint16_t hz);
void StopTone(Quavex& q);
// A cue: CueTone, wait, stop; the wait and the stop also when SoundCues is off.
void Cue(Quavex& q, uint16_t hz, uint32_t ms);

}  // namespace qx
