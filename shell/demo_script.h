#pragma once

#include <cstdint>

namespace qx {
// The 798 key bytes the demonstration plays, in order, for ever.
extern const uint8_t DemoScript[798];
}  // namespace qx
