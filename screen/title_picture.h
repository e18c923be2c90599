// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;
struct TitleLayer;

// The title screen's picture, drawn on the active page.
void DrawTitlePicture(Quavex& q);

// One run length of a run-length stream starting at stream[i]: each 0 byte
// adds 255 and the final non-zero byte its own value; i is left on that byte.
int32_t DecodeRunLength(const uint8_t* stream, int32_t size, int32_t& i);
// Draws one layer's alternating draw and skip runs from its start position.
void DrawRunLengthLayer(Quavex& q, const uint8_t* stream, int32_t size, const TitleLayer& layer,
                        int32_t start);

}  // namespace qx
