// SPDX-License-Identifier: MIT
// The keystroke script the demonstration plays, in order, for ever. It is
// written as readable text in data/demo_script.txt; the build turns it into
// this table (tools/gen_script.cpp).
#pragma once

#include <cstdint>

namespace qx {

inline constexpr uint16_t kDemoScriptLength = 798;

// Key codes as the PC keyboard services give them: a character code, or 0
// followed by a scan code; the byte 69 ("E") announces a help page, and a
// byte a command tests with KeyHeld counts as that key held.
extern const uint8_t (&DemoScript)[kDemoScriptLength];

}  // namespace qx
