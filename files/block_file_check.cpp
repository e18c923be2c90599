// SPDX-License-Identifier: MIT
// The check of a block file's bytes, apart from everything that loads it,
// and the bytes that a writer of block files writes.
#include <cstring>

#include "files/block_file.h"
#include "score/score_model.h"

namespace qx {
namespace {

constexpr int kPitchCells = kVoices * kColumns;
constexpr int kCells = kRows * kColumns;
static_assert(kCells == kBlockCells);

}  // namespace

BlockFileCheck CheckBlockFile(const uint8_t* bytes, size_t length) {
  if (length == 0) return BlockFileCheck::TooShort;
  if (bytes[0] != kBlockFileMarker) return BlockFileCheck::WrongMarker;
  if (length < kBlockFileSize) return BlockFileCheck::TooShort;
  const uint8_t* cells = bytes + 1;
  for (int i = 0; i < kPitchCells; ++i)
    if (cells[i] > kHighestStaffPosition) return BlockFileCheck::OutOfRange;
  for (int i = kPitchCells; i < kCells; ++i)
    if (cells[i] > kShortestDuration) return BlockFileCheck::OutOfRange;
  return BlockFileCheck::Good;
}

void BlockFileBytes(const uint8_t* cells, uint8_t (&file)[kBlockFileSize]) {
  file[0] = kBlockFileMarker;
  std::memcpy(file + 1, cells, kBlockCells);
}

}  // namespace qx
