// SPDX-License-Identifier: MIT
#include "score/score_model.h"

#include <cstring>

namespace qx {

// Turns stored codes into screen rows and lengths; a sharp repeats the row of the natural before
// it, negated.
const int16_t StaffPositionTable[kHighestStaffPosition + 1] = {
    88,  // index 0, unused
    196, -196, 192, 188,  -188, 184, -184, 180, 176,  -176, 172,  -172, 168, -168, 164,
    160, -160, 156, -156, 152,  148, -148, 144, -144, 140,  -140, 136,  // 1..27
    120, -120, 116, -116, 112,  108, -108, 104, -104, 100,  -100, 96,   92,  -92,  88,
    -88, 84,   80,  -80,  76,   -76, 72,   -72, 68,   64,   -64,  60,   -60, 56};  // 28..56

// Odd codes are dotted, half as long again as the next: 7 gives 6, 8 gives 4.
const uint8_t DurationLengthTable[kShortestDuration + 1] = {0, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};

// Clears only the cells; cursor, mode and ScoreSaved stay.
void ClearScore(ScoreState& score) { std::memset(score.Score, 0, sizeof score.Score); }

}  // namespace qx
