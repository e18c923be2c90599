#include "screen/panels.h"

#include "shell/quavex.h"

namespace qx {
const uint8_t DurationGlyphs[5][15][9] = {};
void DrawOverviewMap(Quavex&) {}
void MarkOverviewColumn(Quavex&, uint8_t) {}
void DrawFileName(Quavex&) {}
void DrawVoiceBoxes(Quavex&, bool) {}
void DrawDurationMarker(Quavex&) {}
}  // namespace qx
