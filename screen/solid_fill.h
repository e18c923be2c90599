// SPDX-License-Identifier: MIT
// The one fill the screens use most: a solid bar in one colour. It leaves the
// fill style set, as the graphics library does.
#pragma once

#include <cstdint>

#include "core/quavex.h"

namespace qx {

inline constexpr int kSolidFillPattern = 1;

inline void FillBar(Quavex& q, int x1, int y1, int x2, int y2, uint8_t colour) {
  q.m.set_fill_style(kSolidFillPattern, colour);
  q.m.bar(x1, y1, x2, y2);
}

}  // namespace qx
