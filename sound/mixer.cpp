#include "sound/mixer.h"

#include "shell/quavex.h"

namespace qx {
const SpeedClassRow SpeedClassTable[14] = {};
void MixVoices(Quavex& q, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t units) {
  q.m.disable_interrupts();
  for (uint32_t n = 0; n < uint32_t(units) * q.Tempo * 5; ++n) q.m.mixer_slot(0x48);
  q.m.out_port61(0x48);
  q.m.enable_interrupts();
}
uint32_t SpeedCalibration(Quavex&) { return 0; }
int ChooseSpeedClass(uint32_t) { return 13; }
void ChooseSpeedDefaults(Quavex& q) {
  q.Tempo = 4056;
  q.Transposition = 3;
}
}  // namespace qx
