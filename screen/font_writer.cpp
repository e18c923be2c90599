// SPDX-License-Identifier: MIT
// The text writer: opaque 8 x 8 cells straight into a page's memory, and the
// message line on top of it.
#include "screen/font_writer.h"

#include <cstring>

#include "core/quavex.h"
#include "platform/machine/font8x8.h"
#include "screen/screen_state.h"
#include "screen/solid_fill.h"

namespace qx {

const uint8_t (&TextFont)[256][8] = kFont8x8;

namespace {

constexpr size_t kMaxText = 255;
constexpr int32_t kLineBytes = 80;

// One glyph row: 8 pixels from byte address `address` of the page, the
// foreground on set bits and the background on clear ones. The writer does no
// clipping against the screen (text past column 80 runs on into the next
// pixel rows), but it never writes outside the page's own memory.
void WriteGlyphRow(uint8_t* page, int32_t address, uint8_t bits, uint8_t foreground,
                   uint8_t background) {
  if (address < 0 || address >= Machine::kPageBytes) return;
  uint8_t* pixel = page + address * 8;
  for (int bit = 0; bit < 8; ++bit) pixel[bit] = (bits & (0x80 >> bit)) ? foreground : background;
}

}  // namespace

void WriteText(Quavex& q, int column, int row, const uint8_t* text, size_t length,
               uint8_t foreground, uint8_t background) {
  if (length > kMaxText) length = kMaxText;
  if (length == 0) return;
  foreground &= 15;
  background &= 15;
  uint8_t* page = q.m.page_data(q.screen.TextPage);
  const int32_t first = int32_t(row) * kLineBytes + (column - 1);
  for (size_t k = 0; k < length; ++k) {
    const uint8_t* glyph = TextFont[text[k]];
    for (int r = 0; r < 8; ++r)
      WriteGlyphRow(page, first + int32_t(k) + kLineBytes * r, glyph[r], foreground, background);
  }
  // Text past column 80 runs on into the next pixel rows.
  q.m.touch_rows(q.screen.TextPage, first / kLineBytes,
                 (first + int32_t(length) - 1 + 7 * kLineBytes) / kLineBytes);
}

void WriteText(Quavex& q, int column, int row, const char* text, uint8_t foreground,
               uint8_t background) {
  WriteText(q, column, row, reinterpret_cast<const uint8_t*>(text), strnlen(text, kMaxText),
            foreground, background);
}

bool InEmphasisSet(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '[' || (c >= 128 && c <= 159);
}

void ShowMessage(Quavex& q, const char* text, int highlight_from, int highlight_to) {
  q.events.message(text, highlight_from, highlight_to);
  const size_t length = strnlen(text, kMaxText);
  for (size_t n = 0; n < length; ++n) {
    const int i = int(n) + 1;
    const uint8_t c = uint8_t(text[n]);
    uint8_t foreground = InEmphasisSet(c) ? 13 : 10;
    uint8_t background = 1;
    if (highlight_from <= i && i < highlight_to) {
      foreground = 13;
      background = 10;
    }
    WriteText(q, i, 1, &c, 1, foreground, background);
  }
  // Blank the rest of the line; a full 80-character text leaves nothing to blank.
  const int blank_from = int(length) * 8;
  if (blank_from <= kScreenWidth - 1) {
    FillBar(q, blank_from, 1, kScreenWidth - 1, 8, 1);
  }
}

}  // namespace qx
