// SPDX-License-Identifier: MIT
// The staves of the current Block, the pointing-hand cursor and the key markers.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

void DrawAccord(Quavex& q, int k);
void ClearAccord(Quavex& q, int k);
void ClearStaves(Quavex& q);
// The staves of the current Block drawn anew, all 24 Accords, under a hidden
// cursor; for commands that change many columns.
void RedrawAllAccords(Quavex& q);
void RedrawBlock(Quavex& q);
void MoveCursor(Quavex& q, int16_t x, int16_t y);
void HideCursor(Quavex& q);
void ShowCursor(Quavex& q);
// The sprite placement without page copies (start-up, straight on the active page).
void PlaceCursor(Quavex& q, int16_t x, int16_t y);
void DrawSharp(Quavex& q, int x, int y);
int KeyX(int staff_position);
// marker: 1..5 a Voice, 6 the pitch cursor.
void DrawKeyMarker(Quavex& q, int staff_position, int marker);
void UpdateKeyMarkers(Quavex& q, int k, int p);

}  // namespace qx
