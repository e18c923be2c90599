// SPDX-License-Identifier: MIT
// The changing contents of the status panels: the overview map of all
// Blocks, the voice boxes, the file name and the duration marker.
#include "screen/panels.h"

#include <cstdio>

#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/images.h"
#include "screen/solid_fill.h"
#include "sound/cues.h"
#include "sound/sound_state.h"

namespace qx {

namespace {

constexpr int kLightBackslash = 6;
constexpr int kBlocksPerRow = 21;
constexpr int kTempoBarLeft = 223;
constexpr int kTempoBarTop = 23;
constexpr int kTempoBarBottom = 32;

int TempoBarColumn(uint16_t tempo) { return kTempoBarLeft + tempo / kTempoPerColumn; }

// Where a Block's cell sits in the overview map.
struct OverviewCell {
  int x0;   // left edge; column i of the Block is the pixel column x0 + i
  int top;  // first pixel row of the cell
  int bottom;
};

OverviewCell CellOf(int block) {
  const bool upper = block <= kBlocksPerRow;
  const int k = upper ? block - 1 : block - 1 - kBlocksPerRow;
  const int top = upper ? 210 : 225;
  return {25 * k + 5, top, top + 11};
}

void DrawCell(Quavex& q, int block) {
  const OverviewCell cell = CellOf(block);
  FillBar(q, cell.x0 + 1, cell.top, cell.x0 + kColumns, cell.bottom, 8);
  q.m.set_color(4);
  for (int i = 1; i <= kColumns; ++i)
    if (q.score.cell(block, kDurationRow, i) > 0)
      q.m.line(cell.x0 + i, cell.top, cell.x0 + i, cell.bottom);
}

}  // namespace

void DrawOverviewMap(Quavex& q) {
  FillBar(q, 0, 206, 535, 240, 1);
  q.m.set_color(9);
  q.m.rectangle(0, 206, 535, 240);
  for (int k = 0; k < kBlocksPerRow; ++k) {
    DrawCell(q, k + 1);
    DrawCell(q, k + 1 + kBlocksPerRow);
  }
  const OverviewCell current = CellOf(q.score.CurrentBlock);
  q.m.set_color(14);
  q.m.rectangle(current.x0, current.top - 1, current.x0 + 25, current.bottom + 1);
}

void MarkOverviewColumn(Quavex& q, uint8_t colour) {
  const OverviewCell cell = CellOf(q.score.CurrentBlock);
  const int x = cell.x0 + q.score.CurrentColumn;
  q.m.set_color(colour);
  q.m.line(x, cell.top, x, cell.bottom);
}

void DrawFileName(Quavex& q, const char* file_name) {
  FillBar(q, 141, 11, 210, 34, 1);
  const char* part = file_name;
  for (const char* c = file_name; *c != '\0'; ++c)
    if (*c == ':' || *c == '\\') part = c + 1;
  // A long name runs out of the box to the right; the library clips it at
  // the screen's edge.
  q.m.set_color(14);
  q.m.out_text_xy(143, 18, *part != '\0' ? part : " NoName");
}

void DrawPitchBox(Quavex& q) {
  FillBar(q, 382, 12, 403, 34, 1);
  char text[8];
  std::snprintf(text, sizeof text, "%u", unsigned(q.sound.Transposition));
  text[2] = '\0';  // the box has room for two digits
  q.m.set_color(14);
  q.m.out_text_xy(384, 19, text);
}

void DrawTempoBar(Quavex& q) {
  FillBar(q, kTempoBarLeft, kTempoBarTop, TempoBarColumn(q.sound.Tempo), kTempoBarBottom,
          kTempoBarColour);
}

void DrawTempoBarColumn(Quavex& q) {
  const int x = TempoBarColumn(q.sound.Tempo);
  q.m.line(x, kTempoBarTop, x, kTempoBarBottom);
}

void DrawVoiceBoxes(Quavex& q, bool click) {
  for (int v = 1; v <= kVoices; ++v) {
    FillBar(q, 20 * v + 1, 21, 20 * v + 14, 34, q.score.VoiceEnabled[v] ? 4 : 0);
    const char digit[2] = {char('0' + v), '\0'};
    q.m.set_color(14);
    q.m.out_text_xy(20 * v + 4, 23, digit);
  }
  if (click) Cue(q, 1000, 20);
}

void DrawDurationMarker(Quavex& q) {
  const int d = q.score.CurrentDuration;
  const int y0 = 214 + 10 * d;
  FillBar(q, 620, 230, 630, y0 + 16, 0);
  q.m.set_fill_style(kLightBackslash, 12);
  q.m.bar(620, y0 + 16, 630, 340);
  // Only the picture's ink is set: for the longest values it reaches above
  // the cleared part, where an OR put would mix its colour with the panel's.
  const ImageView& glyph = DurationGlyphs[(10 - d) / 2];
  for (int i = 0; i < glyph.height; ++i)
    for (int j = 0; j < glyph.width; ++j)
      if (glyph.pixels[i * glyph.width + j] == 2) q.m.put_pixel(621 + j, y0 + i, 2);
  if (d % 2 == 1) q.m.put_pixel(628, y0 + 14, 2);
  Cue(q, 2000, 20);
  q.m.pause_ms(100);
}

}  // namespace qx
