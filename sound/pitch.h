// SPDX-License-Identifier: MIT
// Pitch tables (the Transposition applied) and playback of Accords.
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

}  // namespace qx
