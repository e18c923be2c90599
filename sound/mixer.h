// SPDX-License-Identifier: MIT
// Five square-wave voices on the one-bit speaker, and the speed calibration.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

struct SpeedClassRow {
  uint16_t tempo;
  uint16_t transposition;
};
extern const SpeedClassRow SpeedClassTable[14];  // [1..13]

void MixVoices(Quavex& q, uint16_t i1, uint16_t i2, uint16_t i3, uint16_t i4, uint16_t i5,
               uint16_t units);
uint32_t SpeedCalibration(Quavex& q);
int ChooseSpeedClass(uint32_t speed_count);
// Tempo 1000, the click, the calibration, the class's Tempo and Transposition.
void ChooseSpeedDefaults(Quavex& q);

}  // namespace qx
