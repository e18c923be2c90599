// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {
struct Quavex;

inline constexpr size_t kBlockFileSize = 145;
inline constexpr uint8_t kBlockFileMarker = 0xFF;

enum class BlockFileCheck { Good, WrongMarker, TooShort, OutOfRange };
// Checks a block file's bytes (the marker and the 144 cells' ranges).
BlockFileCheck CheckBlockFile(const uint8_t* bytes, size_t length);

// The Load menu's Block item: asks the name, reads the file into the current Block.
void LoadBlockFile(Quavex& q);
}  // namespace qx
