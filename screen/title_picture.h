#pragma once

namespace qx {
struct Quavex;
// The title screen's picture, drawn on the active page.
void DrawTitlePicture(Quavex& q);
}  // namespace qx
