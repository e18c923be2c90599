// SPDX-License-Identifier: MIT
// The 8 x 8 glyphs of code page 866, drawn in data/font8x8.txt and turned into
// a table at build time. The graphics library's text and the program's own
// text writer both draw from it.
#pragma once

#include <cstdint>

namespace qx {
extern const uint8_t kFont8x8[256][8];
}  // namespace qx
