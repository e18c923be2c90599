// SPDX-License-Identifier: MIT
// The overview map and the status boxes' changing contents.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

// Five 9 x 15 icons: sixteenth, eighth, quarter, half, whole; 2 = draw.
extern const uint8_t DurationGlyphs[5][15][9];

void DrawOverviewMap(Quavex& q);
void MarkOverviewColumn(Quavex& q, uint8_t colour);
// The last component of the name (after ":" or "\\") in the FileNameBox.
void DrawFileName(Quavex& q, const char* file_name);
// The Transposition's number in the PitchBox, on its blue ground.
void DrawPitchBox(Quavex& q);
void DrawVoiceBoxes(Quavex& q, bool click);
void DrawDurationMarker(Quavex& q);

}  // namespace qx
