// SPDX-License-Identifier: MIT
#pragma once

namespace qx {
struct Quavex;
// Hands-on mode shows page HelpContext + 20: its own pages follow the
// demonstration's twenty in the help file, so that those stay as they are.
inline constexpr int kHandsOnHelpPageOffset = 20;
// Slides the help page of HelpContext up from the bottom of the screen and
// waits for a key, 15 seconds at most.
void HelpViewer(Quavex& q);
}  // namespace qx
