// SPDX-License-Identifier: MIT
// Pitch tables, playback of Accords and the Transposition.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

extern const uint16_t IncrementTable[95];
inline constexpr uint16_t PreviewTempo = 2560;

// WorkIncrementTable from the IncrementTable, silence at index Transposition.
void PrepareWorkIncrementTable(Quavex& q);
// The increment a Voice on StaffPosition p plays now (0 for no note).
uint16_t PitchIncrement(const Quavex& q, int p);

void PlayAccord(Quavex& q, int column);
void PreviewAccord(Quavex& q);
// One semitone up or down: the table anew, the PitchBox, the new pitch's cue.
void ChangeTransposition(Quavex& q, bool up);

}  // namespace qx
