// SPDX-License-Identifier: MIT
// Opaque 8 x 8 text cells in the program's own font, and the message line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

struct Quavex;

// 256 glyphs, code page 866 layout; byte r is pixel row r, bit 7 leftmost.
extern const uint8_t (&TextFont)[256][8];

// column 1..80 (x = 8 (column - 1)), row = pixel row of the cells' top.
void WriteText(Quavex& q, int column, int row, const char* text, uint8_t foreground,
               uint8_t background);
void WriteText(Quavex& q, int column, int row, const uint8_t* text, size_t length,
               uint8_t foreground, uint8_t background);

bool InEmphasisSet(uint8_t c);
// Highlights positions i (from 1) with from <= i < to; (2, 1) highlights nothing.
void ShowMessage(Quavex& q, const char* text, int highlight_from, int highlight_to);

}  // namespace qx
