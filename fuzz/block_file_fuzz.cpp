// SPDX-License-Identifier: MIT
// libFuzzer entry: the block-file and Score-file checks over arbitrary
// bytes; whatever they call good must hold whole Blocks of values in the
// model's ranges (and a Score file exactly its 42 records).
#include <cstdint>
#include <cstdlib>

#include "files/block_file.h"
#include "files/score_file.h"

namespace {

bool GoodBlock(const uint8_t* block) {
  if (block[0] != qx::kBlockFileMarker) return false;
  for (size_t i = 1; i <= 120; ++i)
    if (block[i] > 56) return false;
  for (size_t i = 121; i < qx::kBlockFileSize; ++i)
    if (block[i] > 10) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* bytes = size ? data : nullptr;
  if (qx::CheckBlockFile(bytes, size) == qx::BlockFileCheck::Good &&
      (size < qx::kBlockFileSize || !GoodBlock(data)))
    std::abort();
  if (qx::CheckScoreFile(bytes, size) == qx::BlockFileCheck::Good) {
    if (size != qx::kScoreFileSize) std::abort();
    for (size_t at = 0; at < size; at += qx::kBlockFileSize)
      if (!GoodBlock(data + at)) std::abort();
  }
  return 0;
}
