// One key value of a menu or question: an extended key's 0 is followed by its
// scan code, which is used in its place.
#pragma once

#include <cstdint>

namespace qx {
struct Quavex;
uint8_t ReadKeyValue(Quavex& q);
}  // namespace qx
