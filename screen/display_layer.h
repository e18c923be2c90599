// SPDX-License-Identifier: MIT
// Retrace waits, the split screen and latch copies between the two pages.
#pragma once

#include <cstdint>

#include "platform/machine/graphics_types.h"

namespace qx {

struct Quavex;

// The split line on the last row: the visual page is shown whole.
inline constexpr uint16_t kNoSplit = kScreenHeight - 1;

void WaitRetrace(Quavex& q);
void SetSplitLine(Quavex& q, uint16_t line);
void CopyPage(Quavex& q, bool from_page1);
void CopySpan(Quavex& q, bool from_page1, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

}  // namespace qx
