// SPDX-License-Identifier: MIT
// 8-bit indexed PNG files of 640 x 350 pictures in the machine's palette.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/machine/graphics_types.h"  // EgaToRgb, the colours of PLTE

namespace qx {

// Writes `height` rows of 640 palette indices with a 16-entry PLTE, and a
// Comment text chunk when `comment` is given, compressed hard (the pictures
// at the end, written once; a frame sequence goes by PngFrameWriter).
// Returns false, with errno telling why and nothing printed, when the file
// cannot be written.
bool WriteIndexedPng(const char* path, const uint8_t* indices, int height, const uint8_t* palette16,
                     const char* comment = nullptr);
// The same into an open file, flushed and left open.
bool WriteIndexedPng(FILE* file, const uint8_t* indices, int height, const uint8_t* palette16,
                     const char* comment = nullptr);

}  // namespace qx
