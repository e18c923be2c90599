// SPDX-License-Identifier: MIT
// The title picture's constant data, generated from data/title.txt.
#pragma once

#include <cstdint>

#include "platform/machine/graphics_types.h"

namespace qx {

struct TitleLayer {
  int32_t first;  // index of the layer's first byte in the stream
  uint8_t colour;
  int32_t count;  // runs are read from stream[first] to stream[first + count]
};

inline constexpr int kTitlePolygonVertices = 34;
inline constexpr int kTitleLayers = 4;
inline constexpr int kTitleSeeds = 14;

extern const Point TitlePolygon[kTitlePolygonVertices];
extern const uint8_t TitleStream[];
extern const int32_t TitleStreamLength;
extern const int32_t TitleLayerStart[kTitleLayers];  // y * 640 + x of the first pixel
extern const TitleLayer TitleLayers[kTitleLayers];
extern const Point TitleSeeds[kTitleSeeds];

}  // namespace qx
