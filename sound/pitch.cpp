#include "sound/pitch.h"

#include "shell/quavex.h"

namespace qx {
const uint16_t IncrementTable[95] = {};
void PrepareWorkIncrementTable(Quavex&) {}
uint16_t PitchIncrement(const Quavex&, int) { return 0; }
void PlayAccord(Quavex&, int) {}
void PreviewAccord(Quavex&) {}
void ChangeTransposition(Quavex& q, bool up) { q.Transposition += up ? 1 : -1; }
void TempoTick(Quavex&) {}
void TempoDialog(Quavex&) {}
void CueTone(Quavex&, uint16_t) {}
void StopTone(Quavex&) {}
void Cue(Quavex& q, uint16_t hz, uint32_t ms) {
  CueTone(q, hz);
  q.m.pause_ms(ms);
  StopTone(q);
}
}  // namespace qx
