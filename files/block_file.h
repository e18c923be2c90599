// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {
struct Quavex;

// A block file: the marker, then the Block's 144 cells row after row, as
// the Score keeps them.
inline constexpr size_t kBlockCells = 144;
inline constexpr size_t kBlockFileSize = 1 + kBlockCells;
inline constexpr uint8_t kBlockFileMarker = 0xFF;

enum class BlockFileCheck { Good, WrongMarker, TooShort, OutOfRange, TooLong };
// Checks a block file's bytes (the marker and the 144 cells' ranges); bytes
// after the 145th are never read.
BlockFileCheck CheckBlockFile(const uint8_t* bytes, size_t length);
// The bytes of a block file holding the 144 `cells`.
void BlockFileBytes(const uint8_t* cells, uint8_t (&file)[kBlockFileSize]);

// The Load menu's Block item: asks the name, reads the file into the current Block.
void LoadBlockFile(Quavex& q);
// The cue of a file read or written whole: 1000 Hz, then 500 Hz.
void FileDoneCue(Quavex& q);
// Its Data item in hands-on mode: the same for a Score file (files/score_file.h)
// and the whole Score, which then counts as saved.
void LoadScoreFile(Quavex& q);
}  // namespace qx
