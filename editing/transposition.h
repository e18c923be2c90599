// SPDX-License-Identifier: MIT
#pragma once

namespace qx {
struct Quavex;
// Moves every note of the Score by semitones while the key "1" is held.
void TransposeScore(Quavex& q);
// One step over all 42 Blocks: up (true) or down.
void TranspositionStep(Quavex& q, bool up);
// One semitone up or down: the table anew, the PitchBox, the new pitch's cue.
void ChangeTransposition(Quavex& q, bool up);
}  // namespace qx
