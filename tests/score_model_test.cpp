#include <gtest/gtest.h>

#include "score/score_model.h"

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

TEST(DurationLengthTable, LongestIsTwelveTimesTheEighth) {
  EXPECT_EQ(DurationLengthTable[8], 4);
  EXPECT_EQ(DurationLengthTable[1], 48);
  EXPECT_EQ(DurationLengthTable[10], 2);
}

}  // namespace
}  // namespace qx
