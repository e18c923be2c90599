#include "screen/startup.h"

#include "shell/key_reader.h"
#include "shell/quavex.h"
#include "sound/mixer.h"

namespace qx {
const uint8_t DefaultPalette[16][3] = {};
const uint8_t KeyPattern[98] = {};
void Startup(Quavex& q) {
  ChooseSpeedDefaults(q);
  InstallKeyboardHook(q);
  q.m.init_graph();
}
uint8_t EgaColour(const Quavex&, int) { return 0; }
void SetPaletteRegister(Quavex&, int, int) {}
}  // namespace qx
