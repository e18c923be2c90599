// SPDX-License-Identifier: MIT
// The Score file's bytes, apart from everything that loads or saves it.
#include <cstring>

#include "files/score_file.h"
#include "score/score_model.h"

namespace qx {

static_assert(kScoreFileBlocks == kBlocks);

BlockFileCheck CheckScoreFile(const uint8_t* bytes, size_t length) {
  if (length > kScoreFileSize) return BlockFileCheck::TooLong;
  for (size_t at = 0; at < kScoreFileSize; at += kBlockFileSize) {
    // A record cut short is the file cut short, wherever it stops.
    const size_t left = length > at ? length - at : 0;
    if (left == 0) return BlockFileCheck::TooShort;
    const BlockFileCheck record = CheckBlockFile(bytes + at, left);
    if (record != BlockFileCheck::Good) return record;
  }
  return BlockFileCheck::Good;
}

void ScoreFileBytes(const uint8_t* score_cells, uint8_t (&file)[kScoreFileSize]) {
  for (int b = 0; b < kScoreFileBlocks; ++b) {
    uint8_t record[kBlockFileSize];
    BlockFileBytes(score_cells + size_t(b) * kBlockCells, record);
    std::memcpy(file + size_t(b) * kBlockFileSize, record, kBlockFileSize);
  }
}

void ScoreFromFile(const uint8_t (&file)[kScoreFileSize], uint8_t* score_cells) {
  for (int b = 0; b < kScoreFileBlocks; ++b)
    std::memcpy(score_cells + size_t(b) * kBlockCells, file + size_t(b) * kBlockFileSize + 1,
                kBlockCells);
}

}  // namespace qx
