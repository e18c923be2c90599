// SPDX-License-Identifier: MIT
// Integer division rounded towards minus infinity, as positions before a
// start and pixel rows above an edge need it.
#pragma once

#include <cstdint>

namespace qx {

inline int64_t FloorDiv(int64_t num, int64_t den) {  // den > 0
  return num >= 0 ? num / den : -((-num + den - 1) / den);
}

}  // namespace qx
