// SPDX-License-Identifier: MIT
#include "editing/accord_copy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "editing/editing.h"
#include "score/score_model.h"
#include "screen/messages.h"
#include "screen/score_view.h"
#include "shell/program_state.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

using test::ProgramRig;
using test::RigStart;

// Drives CopyAccord with scripted keys and checks the score, the cursor, the messages and the
// screen afterwards. Each test fills columns through ProgramRig, queues its keys with play, sets
// the starting column and only then calls CopyAccord, which reads the script to its end. Enter
// confirms first the source and then the target.
constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr int kC4 = 28, kE4 = 32, kG4 = 35;

// Column 4 empty, 5 a quarter chord, 8 a dotted half, the rest plain eighths.
void FillBlock(ProgramRig& r) {
  // Pitches 21 to 44 differ from column to column, so a copy taken from the wrong column shows up.
  for (int k = 1; k <= 24; ++k) r.set_accord(1, k, 8, {k + 20});
  r.set_accord(1, 4, 0, {});
  r.set_accord(1, 5, 6, {kC4, kE4, kG4, 0, 50});
  r.set_accord(1, 8, 3, {kG4});
}

TEST(CopyAccord, ChoicesOfSourceAndTarget) {
  struct Case {
    const char* what;
    int start;
    // Arrow keys are two bytes, 0 and then 72 (Up), 75 (Left), 77 (Right) or 80 (Down). The
    // letters H, K and M have the codes 72, 75 and 77, which is why they act like arrows.
    std::vector<uint8_t> keys;
    int source;  // 0: the source choice was left
    int target;  // 0: nothing copied
    // The cursor ends on the source once one is chosen, wherever the target was; if the source
    // choice is left, it stays where it had moved to.
    int column_after;
  } cases[] = {
      {"Esc at the source", 5, {kEsc}, 0, 0, 5},
      {"Up at the source", 5, {0, 72}, 0, 0, 5},
      {"H ends like Up", 5, {'H'}, 0, 0, 5},
      {"moved, then Esc", 5, {0, 77, 0, 77, 'x', 0, 80, kEsc}, 0, 0, 7},
      {"Enter, Right x3, Enter", 5, {kEnter, 0, 77, 0, 77, 0, 77, kEnter}, 5, 8, 5},
      {"M and K move too", 5, {'M', kEnter, 'M', 'M', 'K', 'M', kEnter}, 6, 8, 6},
      {"Enter, Right, Esc", 5, {kEnter, 0, 77, kEsc}, 5, 0, 5},
      {"Enter, Right, Up", 5, {kEnter, 0, 77, 0, 72}, 5, 0, 5},
      {"target stops at 24", 23, {kEnter, 0, 77, 0, 77, 0, 77, kEnter}, 23, 24, 23},
      {"source stops at 24, onto itself", 24, {0, 77, kEnter, 0, 77, kEnter}, 24, 24, 24},
      {"both stop at 1", 2, {0, 75, 0, 75, kEnter, 'K', kEnter}, 1, 1, 1},
      {"empty source empties the target",
       5,
       {0, 75, kEnter, 0, 77, 0, 77, 0, 77, 0, 77, kEnter},
       4,
       8,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    FillBlock(r);
    uint8_t before[kRows][kColumns];
    // Score[0] holds block 1, so before[row - 1][k - 1] matches cell(1, row, k).
    std::memcpy(before, q.score.Score[0], sizeof before);
    r.play(c.keys);
    q.score.CurrentColumn = static_cast<int16_t>(c.start);
    q.score.PitchCursor = kE4;

    CopyAccord(q);

    EXPECT_EQ(q.key_reader.ScriptPosition, 0) << "every key was read, none more";
    EXPECT_EQ(q.score.CurrentColumn, c.column_after);
    EXPECT_EQ(q.screen.Cursor.x, AccordX(c.column_after));
    EXPECT_EQ(q.screen.Cursor.y, StaffY(kE4));
    EXPECT_EQ(q.score.PitchCursor, kE4);
    // Only a completed copy marks the score as unsaved, and copying a column onto itself counts as
    // one.
    EXPECT_EQ(q.score.ScoreSaved, c.source == 0 || c.target == 0);
    // The context is 14 as soon as a source is confirmed, even if the target choice is then left.
    EXPECT_EQ(q.HelpContext, c.source == 0 ? 13 : 14);
    std::vector<std::string> shown{msg::kCopySource};
    if (c.source != 0) shown.push_back(msg::kCopyTarget);
    EXPECT_EQ(r.log.message_texts(), shown);
    for (int k = 1; k <= kColumns; ++k) {
      // The target must hold what the source held before the call, and every other column its own
      // old content. With target 0 no column matches, so nothing may have changed.
      const int from = k == c.target ? c.source : k;
      for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(q.score.cell(1, row, k), before[row - 1][from - 1])
            << "column " << k << " row " << row;
      }
    }
  }
}

TEST(CopyAccord, OnlyTheCurrentBlockChanges) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.CurrentBlock = 9;
  r.set_accord(9, 2, 5, {kG4, kC4});
  r.set_accord(1, 6, 8, {kE4});
  // Blocks 1 and 10 hold a note in column 6, the target column of block 9, so a write to the wrong
  // block would overwrite it.
  r.set_accord(10, 6, 8, {kE4});
  r.play({kEnter, 0, 77, 0, 77, 0, 77, 0, 77, kEnter});
  q.score.CurrentColumn = 2;
  CopyAccord(q);
  uint8_t source[kRows], target[kRows];
  for (int row = 1; row <= kRows; ++row) {
    source[row - 1] = q.score.cell(9, row, 2);
    target[row - 1] = q.score.cell(9, row, 6);
  }
  EXPECT_EQ(std::memcmp(source, target, kRows), 0);
  EXPECT_EQ(q.score.cell(1, 1, 6), kE4);
  EXPECT_EQ(q.score.cell(10, 1, 6), kE4);
}

// While the target is chosen the source keeps a still picture of the
// cursor; afterwards the screen and the sprite are as if it never moved.
TEST(CopyAccord, StillCursorAtTheSourceAndACleanScreenAfter) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  FillBlock(r);
  q.score.PitchCursor = kC4;
  q.score.CurrentColumn = 5;
  const int16_t y = StaffPositionTable[kC4];
  // Going to column 6 first makes the last move a leftward one. The moves to the right during the
  // target choice would turn the cursor, so the facing check at the end can fail.
  MoveCursor(q, static_cast<int16_t>(AccordX(6)), y);
  MoveCursor(q, static_cast<int16_t>(AccordX(5)), y);  // arrives facing left
  RedrawAllAccords(q);
  const Facing facing = q.screen.Cursor.facing;
  const auto before = r.page(1);

  auto sprite_area_equal = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                               int column) {
    for (int yy = y - 1; yy <= y + 12; ++yy)
      for (int x = AccordX(column) - 24; x <= AccordX(column) + 24; ++x)
        if (a[size_t(yy * kScreenWidth + x)] != b[size_t(yy * kScreenWidth + x)]) return false;
    return true;
  };
  auto staves_equal = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Compares rows 40 to 205 only, so changes above and below them do not count.
    return std::memcmp(a.data() + 40 * kScreenWidth, b.data() + 40 * kScreenWidth,
                       166 * kScreenWidth) == 0;
  };

  r.play({kEnter, 0, 77, 0, 77, 0, 77, kEsc});
  bool looked = false;
  r.log.on_script_byte = [&](uint64_t, uint16_t position) {
    // Positions count from 0: Enter is byte 0, the three Rights are bytes 1 to 6, and Esc is byte
    // 7. By then the cursor has gone from column 5 to 8.
    if (position != 7) return;  // before the Esc: the target cursor stands on column 8
    looked = true;
    const auto now = r.page(1);
    EXPECT_TRUE(sprite_area_equal(now, before, 5)) << "the still picture at the source";
    EXPECT_FALSE(sprite_area_equal(now, before, 8)) << "the moving cursor at the target";
  };
  CopyAccord(q);
  // Without this, a callback that never reached position 7 would let the test pass with its
  // picture checks skipped.
  EXPECT_TRUE(looked);
  // The callback refers to locals that are destroyed before the rig, so it is removed once it has
  // done its work.
  r.log.on_script_byte = nullptr;
  EXPECT_TRUE(staves_equal(r.page(1), before));
  EXPECT_EQ(q.screen.Cursor.x, AccordX(5));
  EXPECT_EQ(q.screen.Cursor.facing, facing);

  // The sprite's save-under is the clean column again: moving away leaves
  // nothing behind that a full redraw would not show.
  MoveCursor(q, static_cast<int16_t>(AccordX(15)), y);
  const auto moved = r.page(1);
  RedrawAllAccords(q);
  EXPECT_TRUE(staves_equal(moved, r.page(1)));
}

}  // namespace
}  // namespace qx
