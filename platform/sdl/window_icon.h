// SPDX-License-Identifier: MIT
// The program's icon, drawn in data/icon.txt, for the window's title bar and
// task switcher (the desktop's own copies are installed as PNG and SVG).
#pragma once

#include <cstdint>

namespace qx {

constexpr int kWindowIconSize = 32;
// ARGB words (alpha in the top byte), rows from the top.
extern const uint32_t WindowIconPixels[kWindowIconSize * kWindowIconSize];

}  // namespace qx
