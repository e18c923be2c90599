// SPDX-License-Identifier: MIT
#include "editing/transposition.h"

#include <gtest/gtest.h>

#include "screen/messages.h"
#include "shell/program_state.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

using test::ProgramRig;
using test::RigStart;
using Messages = std::vector<std::string>;

TEST(TranspositionStep, MovesEveryNoteOfTheScoreAndDropsThoseLeavingTheRange) {
  // Position 0 is a silent Voice, so it stays 0 in both directions. A note pushed past either edge
  // also becomes 0 instead of stopping there: 56 up and 1 down both give 0.
  struct Case {
    bool up;
    int from;
    int to;
  } cases[] = {
      {true, 55, 56}, {true, 56, 0}, {true, 1, 2},    {true, 27, 28},  {true, 0, 0},
      {false, 1, 0},  {false, 2, 1}, {false, 56, 55}, {false, 28, 27}, {false, 0, 0},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps the message log down to one step's messages and gives
    // ScoreSaved a fresh start.
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    q.score.CurrentBlock = 3;
    // the shown Block, Blocks not shown, every Voice row, the first and last columns
    const int places[][3] = {{3, 1, 1}, {1, 5, 24}, {42, 3, 12}, {20, 2, 1}};
    for (const auto& p : places) {
      q.score.cell(p[0], p[1], p[2]) = static_cast<uint8_t>(c.from);
      // If the duration row were moved like a Voice row, this 10 would turn into 11 or 9.
      q.score.cell(p[0], kDurationRow, p[2]) = 10;
    }
    q.score.PitchCursor = 30;
    TranspositionStep(q, c.up);
    for (const auto& p : places) {
      EXPECT_EQ(q.score.cell(p[0], p[1], p[2]), c.to)
          << (c.up ? "up from " : "down from ") << c.from << " in Block " << p[0];
      EXPECT_EQ(q.score.cell(p[0], kDurationRow, p[2]), 10) << "DurationCodes are not notes";
    }
    // An empty cell must not become note 1 on a step up.
    EXPECT_EQ(q.score.cell(2, 1, 1), 0);
    EXPECT_EQ(q.score.PitchCursor, 30);
    EXPECT_FALSE(q.score.ScoreSaved);
    EXPECT_EQ(r.log.message_texts(), (Messages{msg::kJustASecond, msg::kTransposition}));
  }
}

TEST(TransposeScore, StepsWhileTheKeyOneIsHeld) {
  struct Case {
    const char* what;
    // 2 is key 1, 72 steps up and 80 steps down; 99 matches none of them and ends the loop.
    std::vector<uint8_t> keys;
    int steps;  // net semitones
    // Counts the keys consumed. The key that ends the loop is not taken, so in the first case six
    // are used and 99 stays at index 6.
    int position_after;
    // Counts steps in both directions, unlike the net figure: up, down, down is 3 steps but -1
    // semitone.
    int step_count;
  } cases[] = {
      {"two up, one down", {2, 72, 2, 72, 2, 80, 99}, 1, 6, 3},
      {"no key 1: ends at once", {72, 2, 72, 99}, 0, 0, 0},
      {"key 1 alone makes no step", {2, 99}, 0, 1, 0},
      {"up and down in one pass", {2, 72, 80, 2, 80, 99}, -1, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    q.score.cell(1, 1, 1) = 30;
    q.score.cell(1, kDurationRow, 1) = 8;
    q.score.cell(42, 4, 24) = 40;
    r.play(c.keys);
    TransposeScore(q);
    EXPECT_EQ(q.key_reader.ScriptPosition, c.position_after);
    EXPECT_EQ(q.score.cell(1, 1, 1), 30 + c.steps);
    EXPECT_EQ(q.score.cell(42, 4, 24), 40 + c.steps);
    // Only an actual step marks the Score as unsaved; entering and leaving leaves the flag set.
    EXPECT_EQ(q.score.ScoreSaved, c.step_count == 0);
    EXPECT_EQ(q.HelpContext, 20);
    Messages shown{msg::kTransposition};
    // Each step shows the wait message and then puts the title back, so three steps give eight
    // messages with the opening title and closing help line.
    for (int i = 0; i < c.step_count; ++i) {
      shown.push_back(msg::kJustASecond);
      shown.push_back(msg::kTransposition);
    }
    shown.push_back(msg::kHelpLine);
    EXPECT_EQ(r.log.message_texts(), shown);
  }
}

// Loss at the edge is permanent: 54 goes 55, 56, 0, and a later step down leaves 0 as it is.
TEST(TransposeScore, RepeatedStepsEmptyTheScoreFromTheEdgeInwards) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.cell(5, 1, 7) = 54;
  q.score.cell(5, 2, 7) = 3;
  q.score.cell(5, kDurationRow, 7) = 4;
  r.play({2, 72, 2, 72, 2, 72, 99});  // three steps up
  TransposeScore(q);
  EXPECT_EQ(q.score.cell(5, 1, 7), 0) << "54 went past 56 on the third step";
  EXPECT_EQ(q.score.cell(5, 2, 7), 6);
  EXPECT_EQ(q.score.cell(5, kDurationRow, 7), 4) << "the Accord stays in use";
}

}  // namespace
}  // namespace qx
