// SPDX-License-Identifier: MIT
// Row-level helpers shared by the graphics library's drawing operations: the
// fill patterns and the writing of a clipped horizontal span straight into a
// page's pixel rows.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/machine/graphics_types.h"

namespace qx::gfx {

inline constexpr int kFillPatternCount = 12;

// The library's standard patterns: row y mod 8, bit 7 - (x mod 8) set means the
// fill colour, clear means colour 0.
inline constexpr uint8_t kFillPatterns[kFillPatternCount][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // line
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slash
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // slash
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // backslash
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // light backslash
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dot
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dot
};

inline uint8_t PatternColour(uint8_t pattern_row, int x, uint8_t colour) {
  return (pattern_row & (0x80 >> (x & 7))) ? colour : 0;
}

// Pixels x1..x2 (already clipped, x1 <= x2) of one page row in the fill style.
inline void FillSpan(uint8_t* row, int x1, int x2, uint8_t pattern_row, uint8_t colour) {
  if (pattern_row == 0xFF || pattern_row == 0x00) {
    std::memset(row + x1, pattern_row ? colour : 0, size_t(x2 - x1 + 1));
    return;
  }
  uint8_t octet[8];
  for (int bit = 0; bit < 8; ++bit) octet[bit] = PatternColour(pattern_row, bit, colour);
  for (int x = x1; x <= x2; ++x) row[x] = octet[x & 7];
}

inline bool OnScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

}  // namespace qx::gfx
