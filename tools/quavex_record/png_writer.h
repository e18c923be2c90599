// SPDX-License-Identifier: MIT
// 8-bit indexed PNG files of 640 x 350 pictures in the machine's palette.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/machine/graphics_types.h"  // EgaToRgb, the colours of PLTE

namespace qx {

// How hard zlib works: the pictures at the end are written once and kept
// small; a frame sequence is hundreds of pictures written while the program
// runs, so its frames are written fast (the same pixels, larger files).
enum class PngEffort { small, fast };

// Writes `height` rows of 640 palette indices with a 16-entry PLTE, and a
// Comment text chunk when `comment` is given. Returns false, with errno
// telling why and nothing printed, when the file cannot be written.
bool WriteIndexedPng(const char* path, const uint8_t* indices, int height, const uint8_t* palette16,
                     const char* comment = nullptr, PngEffort effort = PngEffort::small);
// The same into an open file, flushed and left open.
bool WriteIndexedPng(FILE* file, const uint8_t* indices, int height, const uint8_t* palette16,
                     const char* comment = nullptr, PngEffort effort = PngEffort::small);

}  // namespace qx
