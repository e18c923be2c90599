// Pitch tables, playback of Accords, the tempo dialog and the cue tones.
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
void ChangeTransposition(Quavex& q, bool up);
void TempoTick(Quavex& q);
void TempoDialog(Quavex& q);

// Starts the tone generator at hz while SoundCues is on (18 Hz or less: as it was).
void CueTone(Quavex& q, uint16_t hz);
void StopTone(Quavex& q);
// A cue: CueTone, wait, stop; the wait and the stop also when SoundCues is off.
void Cue(Quavex& q, uint16_t hz, uint32_t ms);

}  // namespace qx
