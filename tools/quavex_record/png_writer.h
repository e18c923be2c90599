// SPDX-License-Identifier: MIT
// 8-bit indexed PNG files of 640 x 350 pictures in the machine's palette.
#pragma once

#include <cstdint>

#include "platform/machine/graphics_types.h"  // EgaToRgb, the colours of PLTE
#include "platform/machine/safe_file.h"

namespace qx {

// Writes `height` rows of 640 palette indices with a 16-entry PLTE, and a
// Comment text chunk when `comment` is given, compressed hard (the pictures
// at the end, written once; a frame sequence goes by PngFrameWriter), into
// a file made ready to take them. Returns false, with errno or the file's
// error telling why and nothing printed, when it cannot be written.
bool WriteIndexedPng(SafeFileWriter& file, const uint8_t* indices, int height,
                     const uint8_t* palette16, const char* comment = nullptr);

}  // namespace qx
