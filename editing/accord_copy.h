// SPDX-License-Identifier: MIT
#pragma once

namespace qx {
struct Quavex;
// Copies one Accord of the current Block onto another column (F10 menu).
void CopyAccord(Quavex& q);
}  // namespace qx
