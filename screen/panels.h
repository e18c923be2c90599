// SPDX-License-Identifier: MIT
// The overview map and the status boxes' changing contents.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

void DrawOverviewMap(Quavex& q);
void MarkOverviewColumn(Quavex& q, uint8_t colour);
// The last component of the name (after ":" or "\\") in the FileNameBox.
void DrawFileName(Quavex& q, const char* file_name);
// The Transposition's number in the PitchBox, on its blue ground.
void DrawPitchBox(Quavex& q);
// The TempoBar shows the Tempo as columns from its left edge, one for every
// kTempoPerColumn of it, in kTempoBarColour on the box's ground.
inline constexpr int kTempoPerColumn = 64;
inline constexpr uint8_t kTempoBarColour = 9;
// The TempoBar from its left edge to the Tempo's column.
void DrawTempoBar(Quavex& q);
// Only the Tempo's column, in the drawing colour.
void DrawTempoBarColumn(Quavex& q);
void DrawVoiceBoxes(Quavex& q, bool click);
void DrawDurationMarker(Quavex& q);

}  // namespace qx
