// SPDX-License-Identifier: MIT
// The start-up sequence and the fixed working screen.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

extern const uint8_t DefaultPalette[16][3];
extern const uint8_t KeyPattern[98];

void Startup(Quavex& q);
uint8_t EgaColour(const Quavex& q, int index);
void SetPaletteRegister(Quavex& q, int reg, int index);

}  // namespace qx
