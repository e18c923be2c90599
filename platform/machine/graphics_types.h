// SPDX-License-Identifier: MIT
// Plain value types of the graphics operations.
#pragma once

#include <cstdint>

namespace qx {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
// The picture filled a 4:3 monitor, so its pixels are taller than wide; a
// window or a video shows it at this shape. The smallest such picture that
// keeps every column is kScreenWidth x kFullColumnsHeight.
inline constexpr int kAspectWidth = 4;
inline constexpr int kAspectHeight = 3;
inline constexpr int kFullColumnsHeight = kScreenWidth * kAspectHeight / kAspectWidth;

// A 6-bit EGA palette register value as 8-bit red, green and blue: bits 0-2
// are blue, green, red at two thirds (0xAA), bits 3-5 the same at one third.
inline void EgaToRgb(uint8_t ega, uint8_t rgb[3]) {
  for (int c = 0; c < 3; ++c)
    rgb[c] = uint8_t(0xAA * ((ega >> (2 - c)) & 1) + 0x55 * ((ega >> (5 - c)) & 1));
}

enum class PutMode : uint8_t { Copy, Or, Xor };

struct Point {
  int16_t x;
  int16_t y;
};

// A constant image: row-major palette indices.
struct ImageView {
  int width;
  int height;
  const uint8_t* pixels;
};

// A rectangle saved from a page; large enough for the widest strip the
// program keeps (the message line, 640 x 9).
struct SavedImage {
  static constexpr int kCapacity = kScreenWidth * 16;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t pixels[kCapacity] = {};
  ImageView view() const { return {width, height, pixels}; }
};

}  // namespace qx
