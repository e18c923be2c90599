// SPDX-License-Identifier: MIT
// libFuzzer entry: the block-file check over arbitrary bytes; whatever it
// calls good must hold a whole Block of values in the model's ranges.
#include <cstdint>
#include <cstdlib>

#include "files/block_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qx::BlockFileCheck check = qx::CheckBlockFile(size ? data : nullptr, size);
  if (check != qx::BlockFileCheck::Good) return 0;
  if (size < qx::kBlockFileSize || data[0] != qx::kBlockFileMarker) std::abort();
  for (size_t i = 1; i <= 120; ++i)
    if (data[i] > 56) std::abort();
  for (size_t i = 121; i < qx::kBlockFileSize; ++i)
    if (data[i] > 10) std::abort();
  return 0;
}
