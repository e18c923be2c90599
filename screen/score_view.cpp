#include "screen/score_view.h"

#include "shell/quavex.h"

namespace qx {
void DrawAccord(Quavex&, int) {}
void ClearAccord(Quavex&, int) {}
void ClearStaves(Quavex&) {}
void RedrawBlock(Quavex&) {}
void MoveCursor(Quavex& q, int16_t x, int16_t y) {
  q.Cursor.x = x;
  q.Cursor.y = y;
  q.m.wait_retrace();
}
void HideCursor(Quavex&) {}
void ShowCursor(Quavex&) {}
void PlaceCursor(Quavex&, int16_t, int16_t) {}
void DrawSharp(Quavex&, int, int) {}
int KeyX(int) { return 0; }
void DrawKeyMarker(Quavex&, int, int) {}
void UpdateKeyMarkers(Quavex&, int, int) {}
}  // namespace qx
