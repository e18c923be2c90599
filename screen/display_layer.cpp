// SPDX-License-Identifier: MIT
// The display layer: retrace waits, the split line and latch copies between
// the two pages. Copies move whole bytes of display memory (8 pixels of all
// planes each), exactly as the latches would.
#include "screen/display_layer.h"

#include "core/quavex.h"

namespace qx {

void WaitRetrace(Quavex& q) { q.m.wait_retrace(); }

// VgaDetected only chooses how real hardware programs the line compare's
// high bits; the emulated CRT controller takes the whole line at once.
void SetSplitLine(Quavex& q, uint16_t line) {
  WaitRetrace(q);
  q.m.set_line_compare(line);
}

void CopyPage(Quavex& q, bool from_page1) {
  const int from = from_page1 ? 1 : 0;
  q.m.latch_copy(from, 1 - from, 0, Machine::kPageBytes);
}

// A linear span of display memory from the byte of (x1, y1) through the byte
// of (x2, y2): for rectangles taller than one line it covers the full width
// of every line in between, which the callers rely on being cheap and whole.
void CopySpan(Quavex& q, bool from_page1, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int32_t c1 = x1 / 8;
  const int32_t c2 = x2 / 8 + 1;
  const int32_t count = (int32_t(y2) - y1) * 80 + c2 - c1;
  const int32_t address = int32_t(y1) * 80 + c1;
  SetSplitLine(q, kNoSplit);
  const int from = from_page1 ? 1 : 0;
  q.m.latch_copy(from, 1 - from, address, count);
}

}  // namespace qx
