// SPDX-License-Identifier: MIT
// The Score's value tables against the rules they come from.
#include "score/score_model.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(StaffPositionTable, NaturalsAndSharpsFollowTheStaves) {
  EXPECT_EQ(StaffPositionTable[0], 88);
  EXPECT_EQ(StaffPositionTable[1], 196);
  EXPECT_EQ(StaffPositionTable[27], 136);
  EXPECT_EQ(StaffPositionTable[28], 120);
  EXPECT_EQ(StaffPositionTable[56], 56);
  int naturals = 0;
  for (int p = 1; p <= 56; ++p) {
    if (IsSharp(p)) {
      // a sharp sits on the natural just below it
      EXPECT_EQ(StaffPositionTable[p], -StaffPositionTable[p - 1]) << p;
    } else {
      ++naturals;
    }
  }
  EXPECT_EQ(naturals, 33);
}

TEST(StaffPositionTable, SharpsAreTheBlackKeysOfTheChromaticScale) {
  // From A upwards: A A# B C C# D D# E F F# G G#.
  const bool black[12] = {false, true,  false, false, true,  false,
                          true,  false, false, true,  false, true};
  for (int p = 1; p <= 56; ++p) EXPECT_EQ(IsSharp(p), black[(p - 1) % 12]) << p;
}

TEST(StaffPositionTable, NaturalsStepHalfALineSpaceWithOneJumpBetweenTheStaves) {
  int previous = 0;
  for (int p = 1; p <= 56; ++p) {
    if (IsSharp(p)) continue;
    if (previous) {
      const int step = StaffY(previous) - StaffY(p);
      EXPECT_EQ(step, previous == 27 ? 16 : 4) << previous << " -> " << p;
    }
    previous = p;
  }
  // A note on a line sits 2 pixels above it: G2 on the bass line at 174,
  // E4 on the treble line at 114, F5 on the treble line at 82.
  EXPECT_EQ(StaffY(11), 174 - 2);
  EXPECT_EQ(StaffY(32), 114 - 2);
  EXPECT_EQ(StaffY(45), 82 - 2);
}

TEST(DurationLengthTable, DottedValuesAreHalfAgainTheirPlainValue) {
  EXPECT_EQ(DurationLengthTable[8], 4);
  EXPECT_EQ(DurationLengthTable[1], 48);
  EXPECT_EQ(DurationLengthTable[10], 2);
  for (int code = 2; code <= 8; code += 2)
    EXPECT_EQ(DurationLengthTable[code], 2 * DurationLengthTable[code + 2]) << code;
  for (int code = 1; code <= 9; code += 2)
    EXPECT_EQ(2 * DurationLengthTable[code], 3 * DurationLengthTable[code + 1]) << code;
}

}  // namespace
}  // namespace qx
