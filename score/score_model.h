// The Score's value types and their fixed tables.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

// Screen row of each StaffPosition 1..56 (index 0 holds 88, unused);
// negative entries are sharps.
extern const int16_t StaffPositionTable[57];
// Length of each DurationCode 1..10 in thirty-second notes (index 0: 0).
extern const uint8_t DurationLengthTable[11];

inline bool IsSharp(int p) { return StaffPositionTable[p] < 0; }
inline int StaffY(int p) {
  int v = StaffPositionTable[p];
  return v < 0 ? -v : v;
}
inline int AccordX(int k) { return 25 * k + 21; }

// Every cell of all 42 Blocks to 0.
void ClearScore(Quavex& q);

}  // namespace qx
