// SPDX-License-Identifier: MIT
// A Score file (Save and Load, Data): the whole Score, its 42 Blocks one
// after the other, each as the record a block file holds (the marker 0xFF and
// the Block's 144 cells row after row), so 42 x 145 = 6090 bytes and nothing
// else. Any of its records cut out is a block file of that Block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/block_file.h"

namespace qx {

inline constexpr int kScoreFileBlocks = 42;
inline constexpr size_t kScoreFileSize = kScoreFileBlocks * kBlockFileSize;

// As strict as the block file's check, and on the size as well: every
// record's marker and ranges, and exactly 6090 bytes.
BlockFileCheck CheckScoreFile(const uint8_t* bytes, size_t length);
// The file of a Score's 42 x 144 cells, and the cells of a file that
// CheckScoreFile found good.
void ScoreFileBytes(const uint8_t* score_cells, uint8_t (&file)[kScoreFileSize]);
void ScoreFromFile(const uint8_t (&file)[kScoreFileSize], uint8_t* score_cells);

}  // namespace qx
