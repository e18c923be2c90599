// SPDX-License-Identifier: MIT
#pragma once

namespace qx {
struct Quavex;
// Slides help page HelpContext up from the bottom of the screen and waits.
void HelpViewer(Quavex& q);
}  // namespace qx
