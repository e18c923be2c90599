// 8-bit indexed PNG files of 640 x 350 pictures in the machine's palette.
#pragma once

#include <cstdint>

namespace qx {

// 16 six-bit EGA register values -> 8-bit RGB: bits 0..2 blue, green, red
// at two thirds (0xAA), bits 3..5 at one third (0x55).
void EgaToRgb(uint8_t ega, uint8_t rgb[3]);

// Writes `height` rows of 640 palette indices with a 16-entry PLTE, and a
// Comment text chunk when `comment` is given. Returns false when the file
// cannot be written.
bool WriteIndexedPng(const char* path, const uint8_t* indices, int height, const uint8_t* palette16,
                     const char* comment = nullptr);

}  // namespace qx
