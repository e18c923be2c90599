// SPDX-License-Identifier: MIT
#include "screen/title_picture.h"

#include "core/quavex.h"
#include "screen/solid_fill.h"
#include "screen/title_data.h"

namespace qx {

namespace {
// The original hardware took most of a second to draw this picture, while
// the title box stayed in view on the other page. The emulated machine draws
// at once, so the picture keeps that moment as virtual time.
constexpr uint32_t kDrawingTimeMs = 600;
constexpr int kLineFillPattern = 2;  // two lines set, two clear
}  // namespace

int32_t DecodeRunLength(const uint8_t* stream, int32_t size, int32_t& i) {
  int32_t length = 0;
  while (i < size && stream[i] == 0) length += 255, ++i;
  if (i < size) length += stream[i];
  return length;
}

void DrawRunLengthLayer(Quavex& q, const uint8_t* stream, int32_t size, const TitleLayer& layer,
                        int32_t start) {
  int32_t x = start % kScreenWidth;
  int32_t y = start / kScreenWidth;
  bool draw = true;
  q.m.set_fill_style(kSolidFillPattern, layer.colour);
  for (int32_t i = 0; i <= layer.count; ++i) {
    int32_t at = layer.first + i;
    int32_t length = DecodeRunLength(stream, size, at);
    i = at - layer.first;
    if (draw) {
      q.m.bar(x, y, x + length - 1, y);
      x += length;
    } else {
      x += length;
      y += x / kScreenWidth;
      x %= kScreenWidth;
    }
    draw = !draw;
  }
}

void DrawTitlePicture(Quavex& q) {
  q.m.set_fill_style(kLineFillPattern, 1);
  q.m.bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
  q.m.set_fill_style(kSolidFillPattern, 2);
  q.m.set_color(2);
  q.m.fill_poly(kTitlePolygonVertices, TitlePolygon);
  for (int l = 0; l < kTitleLayers; ++l)
    DrawRunLengthLayer(q, TitleStream, TitleStreamLength, TitleLayers[l], TitleLayerStart[l]);
  q.m.set_fill_style(kSolidFillPattern, 14);
  for (const Point& seed : TitleSeeds) q.m.flood_fill(seed.x, seed.y, 12);
  q.m.pause_ms(kDrawingTimeMs);
}

}  // namespace qx
