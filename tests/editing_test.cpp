// SPDX-License-Identifier: MIT
#include "editing/editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "editing/accord_copy.h"
#include "editing/transposition.h"
#include "score/score_model.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "shell/demo_script.h"
#include "shell/key_reader.h"
#include "shell/program_state.h"
#include "sound/pitch.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

using test::ProgramRig;
using test::RigStart;
using Voices = std::vector<int>;

// StaffPositions by name (A1 is 1, the scale is chromatic).
constexpr int kA1 = 1, kB1 = 3, kC2 = 4, kE2 = 8, kA2 = 13, kAsharp2 = 14, kB2 = 15;
// Twelve positions make an octave, so C2 at 4 puts C4 at 28. E6 at 56 is the top of the range and
// A1 at 1 the bottom; 0 in a Score cell means no note.
constexpr int kB3 = 27, kC4 = 28, kD4 = 30, kDsharp4 = 31, kE4 = 32, kG4 = 35, kE6 = 56;

// A step covers two positions where a sharp lies between and one where none does: B2 at 15 goes
// down past 14 to A2 at 13, while E4 at 32 goes up to 33. At 1 and 56 the key leaves the cursor
// where it is.
TEST(PitchCursor, StepsOverSharpsAndStopsAtTheEnds) {
  struct Case {
    int from;
    bool up;
    int to;
  } cases[] = {
      {kA1, true, kB1}, {kC2, false, kB1}, {kB3, true, kC4}, {kC4, false, kB3},
      {kE6, true, kE6}, {kA1, false, kA1}, {kE4, true, 33},  {kAsharp2 + 1, false, kA2},
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    r.q().score.PitchCursor = static_cast<int16_t>(c.from);
    c.up ? PitchCursorUp(r.q()) : PitchCursorDown(r.q());
    EXPECT_EQ(r.q().score.PitchCursor, c.to) << c.from << (c.up ? " up" : " down");
  }
}

// In these cases the lowest enabled Voice is switched off and the next one on, while the others
// stay: {2, 5} becomes {3, 5}. Voice 5 hands on to Voice 1, and with no Voice enabled the entry
// starts again at Voice 1.
TEST(EnterNote, AccordEditingStoresInEnabledVoicesAndPassesTheEntryOn) {
  struct Case {
    Voices enabled;
    Voices stored_in;
    Voices enabled_after;
  } cases[] = {
      {{1, 3}, {1, 3}, {2, 3}}, {{1}, {1}, {2}}, {{4}, {4}, {5}},
      {{5}, {5}, {1}},          {{}, {}, {1}},   {{2, 5}, {2, 5}, {3, 5}},
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    // DurationCode 0 marks the column as empty even though pitches remain in its cells. A Voice
    // that the entry skips must still hold its 11 afterwards, so entry does not clear leftovers.
    r.set_accord(1, 3, 0, {11, 11, 11, 11, 11});  // old pitches, not in use
    q.score.CurrentColumn = 3;
    q.score.PitchCursor = kG4;
    q.score.CurrentDuration = 6;
    r.enable_only(c.enabled);
    EnterNote(q);
    for (int v = 1; v <= kVoices; ++v) {
      bool stored = std::find(c.stored_in.begin(), c.stored_in.end(), v) != c.stored_in.end();
      EXPECT_EQ(q.score.pitch(v, 3), stored ? kG4 : 11) << "Voice " << v;
    }
    // The DurationCode is written in the case without enabled Voices too, which turns the column
    // into one in use although no pitch was stored.
    EXPECT_EQ(q.score.duration(3), 6);
    EXPECT_EQ(r.enabled_voices(), c.enabled_after);
    EXPECT_EQ(q.score.CurrentColumn, 3);
    EXPECT_FALSE(q.score.ScoreSaved);
    EXPECT_EQ(q.score.PitchCursor, kG4);
  }
}

// This leans on the rig's starting state: Accord editing, Voice 1 alone enabled, column 1 of Block
// 1. The column never moves, so the six pitches go to Voices 1, 2, 3, 4, 5 and 1 again.
TEST(EnterNote, OneVoiceAtATimeFillsTheWholeAccordAndStartsOver) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  const int pitches[] = {kC2, kE2, kC4, kE4, kG4, kD4};
  for (int p : pitches) {
    q.score.PitchCursor = static_cast<int16_t>(p);
    EnterNote(q);
  }
  // the sixth Space came back to Voice 1
  EXPECT_EQ(q.score.pitch(1, 1), kD4);
  for (int v = 2; v <= kVoices; ++v) EXPECT_EQ(q.score.pitch(v, 1), pitches[v - 1]);
  EXPECT_EQ(r.enabled_voices(), Voices{2});
}

TEST(EnterNote, PreviewPlaysOnlyTheEnabledVoicesBriefly) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  // The preview is mixed at PreviewTempo, yet Tempo must read 700 again at the end. A preview that
  // left its own tempo behind would change how the Score plays.
  q.sound.Tempo = 700;
  r.set_accord(1, 1, 8, {kA2, kB2, kC4});
  r.enable_only({1, 3});
  q.score.PitchCursor = kE4;
  q.score.CurrentDuration = 1;  // the preview length does not follow the note value
  EnterNote(q);
  // The check has to stop the test here, because mixes[0] does not exist if no preview was played.
  ASSERT_EQ(r.log.mixes.size(), 1u);
  const auto& mix = r.log.mixes[0];
  EXPECT_EQ(mix.units, 2);
  EXPECT_EQ(mix.tempo, PreviewTempo);
  // The increments are indexed from 0, so Voice v is at v - 1. Voices 1 and 3 sound the new E4,
  // not the A2 and C4 they held before, which shows that the pitch is stored before the preview is
  // mixed.
  EXPECT_EQ(mix.increments[0], PitchIncrement(q, kE4));
  // Without this check a PitchIncrement of 0 would let the comparison above pass on silence.
  EXPECT_NE(mix.increments[0], 0);
  EXPECT_EQ(mix.increments[1], 0);  // Voice 2 holds B2 but is not enabled
  EXPECT_EQ(mix.increments[2], PitchIncrement(q, kE4));
  EXPECT_EQ(mix.increments[3], 0);
  EXPECT_EQ(q.sound.Tempo, 700);
}

// In Voice editing the entry advances the column instead of the Voice. After column 24 it leaves
// CurrentColumn at 25, one past the valid range, and a caller has to move to the next Block before
// that column is used.
TEST(EnterNote, VoiceEditingMovesOnAndLeavesColumn25ForTheMainLoop) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.EditMode = EditingMode::VoiceEditing;
  q.score.CurrentBlock = 7;
  q.score.PitchCursor = kC4;

  q.score.CurrentColumn = 5;
  EnterNote(q);
  EXPECT_EQ(q.score.cell(7, 1, 5), kC4);
  EXPECT_EQ(q.score.CurrentColumn, 6);
  EXPECT_EQ(q.screen.Cursor.x, AccordX(6));
  EXPECT_EQ(q.screen.Cursor.y, StaffY(kC4));
  EXPECT_EQ(r.enabled_voices(), Voices{1});  // no rotation in this mode

  // Only the column number is set here; the screen cursor stays at column 6, where the first entry
  // put it. That is why x is still AccordX(6) after the second entry.
  q.score.CurrentColumn = 24;
  EnterNote(q);
  EXPECT_EQ(q.score.cell(7, 1, 24), kC4);
  EXPECT_EQ(q.score.cell(7, kDurationRow, 24), 8);
  EXPECT_EQ(q.score.CurrentColumn, 25);
  EXPECT_EQ(q.score.CurrentBlock, 7);
  EXPECT_EQ(q.screen.Cursor.x, AccordX(6)) << "the cursor is left for the main loop to place";
  // The entry itself must not reach into the next Block, so all rows of column 1 in Block 8 are
  // still 0.
  for (int r2 = 1; r2 <= kRows; ++r2) EXPECT_EQ(q.score.cell(8, r2, 1), 0);
}

// The byte after a Space is tested as the held Ctrl key on every entry.
TEST(EnterNote, HeldCtrlByteMakesASharpWhereThereIsOne) {
  constexpr uint8_t kCtrl = 29, kOther = 99;
  struct Case {
    int cursor;
    uint8_t next_byte;
    int stored;
    int position_after;
  } cases[] = {
      {kD4, kCtrl, kDsharp4, 1},  // D4 has D sharp above it
      {kE4, kCtrl, kE4, 1},       // E has no sharp above: stored plain, byte still taken
      {kE6, kCtrl, kE6, 1},       // the top position has nothing above it
      {kA1, kCtrl, kA1 + 1, 1},   // A sharp 1
      {kD4, kOther, kD4, 0},      // no Ctrl byte: nothing consumed
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    // The bytes stand in the script from position 0 on. The entry looks at the first one only
    // after the Space that called it, so no Space is needed in the script itself.
    r.play({c.next_byte, kOther});
    // Two enabled Voices show that one Ctrl byte raises the note in both: with the cursor on D4 at
    // 30, Voices 2 and 4 each receive 31.
    r.enable_only({2, 4});
    q.score.PitchCursor = static_cast<int16_t>(c.cursor);
    EnterNote(q);
    EXPECT_EQ(q.score.pitch(2, 1), c.stored) << c.cursor;
    EXPECT_EQ(q.score.pitch(4, 1), c.stored) << c.cursor;
    EXPECT_EQ(q.score.pitch(1, 1), 0);
    // Position 1 means the byte was taken by the entry, 0 that it was left for the next key read.
    // A Ctrl byte is taken even where no sharp can be made; otherwise it would turn up later as a
    // key.
    EXPECT_EQ(q.key_reader.ScriptPosition, c.position_after) << c.cursor;
    // The sharp goes into the Score only. The cursor stays on the natural, in keeping with cursor
    // steps that pass over sharps.
    EXPECT_EQ(q.score.PitchCursor, c.cursor);
  }
}

// The stored script holds one Ctrl byte, right after a Space.
TEST(EnterNote, DemoScriptCtrlByteAfterASpaceIsTakenByTheEntry) {
  int ctrl = -1;
  // The search starts at 1 because it looks back one byte. If no such pair is found, ctrl stays -1
  // and the assertion ends the test before the cast to uint16_t could make 65535 of it.
  for (int i = 1; i < kDemoScriptLength; ++i)
    if (DemoScript[i - 1] == 32 && DemoScript[i] == 29) ctrl = i;
  ASSERT_GE(ctrl, 0);
  for (int cursor : {kD4, kE4}) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    // The script is placed on the Ctrl byte itself, as it would be once the Space before it had
    // been read and had led to this entry.
    q.key_reader.ScriptPosition = static_cast<uint16_t>(ctrl);
    q.score.PitchCursor = static_cast<int16_t>(cursor);
    EnterNote(q);
    EXPECT_EQ(q.score.pitch(1, 1), cursor == kD4 ? kDsharp4 : kE4);
    EXPECT_EQ(q.key_reader.ScriptPosition, ctrl + 1);
    EXPECT_NE(NextKey(q), 29) << "the byte is not delivered as a key";
  }
}

// Only the enabled Voices lose their notes. The DurationCode is cleared when the last note goes:
// deleting Voices 1 and 3 leaves E2 in Voice 2 and the code 7, deleting 1, 2 and 3 leaves 0.
TEST(DeleteNotes, AccordInUseLosesTheEnabledVoicesNotes) {
  struct Case {
    Voices enabled;
    int duration_after;
    int v1, v2, v3;
  } cases[] = {
      {{4, 5}, 7, kC2, kE2, kG4},  // notes only in disabled Voices: nothing changes
      {{1, 3}, 7, 0, kE2, 0},
      {{1, 2, 3}, 0, 0, 0, 0},  // every note gone: the column is empty
      {{1, 2, 3, 4, 5}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    r.set_accord(1, 6, 7, {kC2, kE2, kG4});
    r.set_accord(1, 7, 4, {kB3});
    r.enable_only(c.enabled);
    q.score.CurrentColumn = 6;
    DeleteNotes(q);
    EXPECT_EQ(q.score.duration(6), c.duration_after);
    EXPECT_EQ(q.score.pitch(1, 6), c.v1);
    EXPECT_EQ(q.score.pitch(2, 6), c.v2);
    EXPECT_EQ(q.score.pitch(3, 6), c.v3);
    EXPECT_EQ(q.score.duration(7), 4) << "the next column does not move";
    EXPECT_EQ(q.score.pitch(1, 7), kB3);
    // This holds for the first case too, where the Score keeps its contents: the command marks the
    // Score as unsaved without comparing.
    EXPECT_FALSE(q.score.ScoreSaved);
  }
}

TEST(DeleteNotes, RestInUseBecomesEmpty) {
  ProgramRig r(RigStart::Playing);
  r.set_accord(1, 2, 5, {});
  r.q().score.CurrentColumn = 2;
  // A rest is a column with a DurationCode but no pitches. It is cleared although no Voice is
  // enabled, since there is no note in a disabled Voice that would keep it.
  r.enable_only({});
  DeleteNotes(r.q());
  EXPECT_EQ(r.q().score.duration(2), 0);
}

TEST(DeleteNotes, EmptyColumnClosesTheGapWithinTheBlock) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.CurrentBlock = 4;
  // Each column carries values made from its own number, so a shifted column can be told by its
  // contents. Column 4 gets code 5 and pitches 4, 5, 0, 0, 6; k % 10 + 1 keeps the codes within 1
  // to 10.
  for (int k = 4; k <= 24; ++k) r.set_accord(4, k, k % 10 + 1, {k, k + 1, 0, 0, k + 2});
  r.set_accord(5, 1, 3, {kC4});
  q.score.CurrentColumn = 3;
  DeleteNotes(q);
  for (int k = 3; k <= 23; ++k) {
    // Each column now holds what stood one to its right: column 3 has the 4, 5 and 6 of column 4,
    // together with its code 5.
    const int was = k + 1;
    EXPECT_EQ(q.score.cell(4, kDurationRow, k), was % 10 + 1) << k;
    EXPECT_EQ(q.score.cell(4, 1, k), was);
    EXPECT_EQ(q.score.cell(4, 2, k), was + 1);
    EXPECT_EQ(q.score.cell(4, 5, k), was + 2);
  }
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(q.score.cell(4, row, 24), 0);
  EXPECT_EQ(q.score.cell(5, 1, 1), kC4) << "nothing is pulled from the next Block";
  EXPECT_EQ(q.score.cell(5, kDurationRow, 1), 3);
  EXPECT_FALSE(q.score.ScoreSaved);
}

TEST(DeleteNotes, EmptyLastColumnLeavesTheBlockAsItWas) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  for (int k = 1; k <= 23; ++k) r.set_accord(1, k, 8, {k});
  uint8_t before[kRows][kColumns];
  // Score is indexed from 0, so Score[0] is Block 1, whereas cell() counts Blocks, rows and
  // columns from 1. The copy takes all rows of the Block, so a change in any cell would be seen.
  std::memcpy(before, q.score.Score[0], sizeof before);
  q.score.CurrentColumn = 24;
  DeleteNotes(q);
  EXPECT_EQ(std::memcmp(before, q.score.Score[0], sizeof before), 0);
}

// The column at the cursor becomes empty and everything from there on moves one to the right,
// codes and pitches together: old column 5 lands in 6, old column 23 in 24. Columns before the
// cursor stay.
TEST(InsertColumn, OpensAGapAndPushesTheBlockTail) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.CurrentBlock = 2;
  for (int k = 1; k <= 23; ++k) r.set_accord(2, k, 6, {k});
  r.set_accord(3, 1, 4, {kE4});
  q.score.CurrentColumn = 5;
  InsertColumn(q);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(q.score.cell(2, 1, k), k);
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(q.score.cell(2, row, 5), 0);
  for (int k = 6; k <= 24; ++k) EXPECT_EQ(q.score.cell(2, 1, k), k - 1) << k;
  EXPECT_EQ(q.score.cell(2, kDurationRow, 24), 6);
  // column 24 was empty: the push ends in this Block
  EXPECT_EQ(q.score.cell(3, 1, 1), kE4);
  EXPECT_EQ(q.score.cell(3, kDurationRow, 1), 4);
  EXPECT_EQ(q.score.cell(3, kDurationRow, 2), 0);
  EXPECT_EQ(q.score.CurrentColumn, 5);
  EXPECT_EQ(q.score.CurrentBlock, 2);
  EXPECT_FALSE(q.score.ScoreSaved);
}

TEST(InsertColumn, FullLastColumnCarriesIntoFollowingBlocks) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.CurrentBlock = 10;
  // Block 10 holds pitches 1 to 24 with code 2, Block 11 holds 31 to 54 with code 3. The code that
  // travels with a pitch thus tells which Block it came from.
  for (int k = 1; k <= 24; ++k) r.set_accord(10, k, 2, {k});
  for (int k = 1; k <= 24; ++k) r.set_accord(11, k, 3, {30 + k});
  r.set_accord(12, 1, 9, {kB1});  // column 24 of Block 12 is empty
  r.set_accord(13, 1, 9, {kC2});
  q.score.CurrentColumn = 20;
  // Old columns 20 to 23 move to 21 to 24, and the 24 pushed out goes to column 1 of Block 11.
  // That Block in turn pushes out 54 into Block 12, where the empty column 24 takes up the shift.
  InsertColumn(q);
  EXPECT_EQ(q.score.cell(10, kDurationRow, 20), 0);
  EXPECT_EQ(q.score.cell(10, 1, 24), 23);
  EXPECT_EQ(q.score.cell(11, 1, 1), 24) << "old column 24 of Block 10";
  EXPECT_EQ(q.score.cell(11, kDurationRow, 1), 2);
  EXPECT_EQ(q.score.cell(11, 1, 2), 31);
  EXPECT_EQ(q.score.cell(11, 1, 24), 53);
  EXPECT_EQ(q.score.cell(12, 1, 1), 54) << "old column 24 of Block 11";
  EXPECT_EQ(q.score.cell(12, 1, 2), kB1);
  EXPECT_EQ(q.score.cell(13, 1, 1), kC2) << "the push stopped at Block 12's empty column 24";
  EXPECT_EQ(q.score.cell(13, kDurationRow, 2), 0);
  EXPECT_EQ(q.score.CurrentBlock, 10);
}

TEST(InsertColumn, MusicPushedOutOfTheLastBlockIsDropped) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  // With both Blocks full, the insertion at column 1 carries pitch 24 from Block 41 into 42, whose
  // own last Accord then has no Block to go to.
  for (int k = 1; k <= 24; ++k) r.set_accord(41, k, 8, {k});
  for (int k = 1; k <= 24; ++k) r.set_accord(42, k, 5, {30 + k});
  q.score.CurrentBlock = 41;
  q.score.CurrentColumn = 1;
  InsertColumn(q);
  EXPECT_EQ(q.score.cell(41, kDurationRow, 1), 0);
  EXPECT_EQ(q.score.cell(42, 1, 1), 24);
  EXPECT_EQ(q.score.cell(42, 1, 24), 53);  // old column 24 (54) is gone
  EXPECT_EQ(q.score.cell(1, kDurationRow, 1), 0) << "nothing wraps to Block 1";
}

// The jump goes only in the key's own direction, and it never ends on a sharp: A sharp 2 at 14
// sends PgUp to 15 and PgDn to 13.
TEST(PageKeys, JumpToTheOuterNotesOfTheAccord) {
  struct Case {
    bool up;
    int cursor;
    int duration;
    std::vector<int> pitches;
    int to;
  } cases[] = {
      {true, kE2, 8, {kAsharp2, kC2}, kB2},   // highest is A sharp: the B above it
      {false, kB3, 8, {kE4, kAsharp2}, kA2},  // lowest is A sharp: the A it is drawn on
      {true, kC4, 8, {kG4, 0, kE2}, kG4},
      {false, kC4, 8, {kG4, 0, kE2}, kE2},
      {true, kG4, 8, {kC4}, kG4},   // highest lies below: stay
      {false, kC2, 8, {kC4}, kC2},  // lowest lies above: stay
      {true, kC4, 6, {}, kC4},      // a rest has no notes to jump to
      {false, kC4, 6, {}, kC4},
      {true, kC4, 0, {kG4}, kC4},  // an empty column is ignored
      {false, kC4, 0, {kE2}, kC4},
      {true, kB3, 8, {kE6}, kE6},
      {false, kB3, 8, {kA1}, kA1},
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    q.score.CurrentColumn = 9;
    q.score.PitchCursor = static_cast<int16_t>(c.cursor);
    q.screen.Cursor.x = 0;
    r.set_accord(1, 9, c.duration, {});
    // A 0 among the pitches is a Voice without a note and must not count as the lowest one: with
    // {35, 0, 8} PgDn goes to 8.
    for (size_t v = 0; v < c.pitches.size(); ++v)
      q.score.pitch(static_cast<int>(v) + 1, 9) = uint8_t(c.pitches[v]);
    c.up ? PgUpKey(q) : PgDnKey(q);
    EXPECT_EQ(q.score.PitchCursor, c.to) << (c.up ? "PgUp from " : "PgDn from ") << c.cursor;
    // In a column in use the screen cursor is placed even when the pitch stays, as on a rest; x
    // was set to 0 beforehand, so a key that skipped this would be noticed.
    if (c.duration != 0) {
      EXPECT_EQ(q.screen.Cursor.x, AccordX(9));
      EXPECT_EQ(q.screen.Cursor.y, StaffY(c.to));
    }
  }
}

// End goes to the column after the last one in use, but not past 24: 9 gives 10, while 23 and 24
// both give 24. An empty Block gives column 1.
TEST(ColumnKeys, HomeAndEndPlaceTheCursorAtOnce) {
  struct Case {
    int last_in_use;  // 0: the Block is empty
    int end_column;
  } cases[] = {{0, 1}, {9, 10}, {23, 24}, {24, 24}, {1, 2}};
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    q.score.CurrentBlock = 3;
    q.score.PitchCursor = kE4;
    if (c.last_in_use > 0) r.set_accord(3, c.last_in_use, 8, {kC4});
    // A rest in column 2 leaves gaps before the last Accord, so End has to look for the last
    // column in use and not for the first empty one. The condition keeps the case with last column
    // 1 as it is.
    if (c.last_in_use > 2) r.set_accord(3, 2, 4, {});
    r.set_accord(4, 24, 8, {kC4});  // other Blocks do not count
    q.score.CurrentColumn = 12;
    EndKey(q);
    EXPECT_EQ(q.score.CurrentColumn, c.end_column) << c.last_in_use;
    EXPECT_EQ(q.screen.Cursor.x, AccordX(c.end_column));
    EXPECT_EQ(q.screen.Cursor.y, StaffY(kE4));
    HomeKey(q);
    EXPECT_EQ(q.score.CurrentColumn, 1);
    EXPECT_EQ(q.screen.Cursor.x, AccordX(1));
  }
}

// DurationCodes run from 1 to 10. At 10 and at 1 the key changes nothing in the code, but the
// marker is still drawn and its tone still heard.
TEST(DurationKeys, StopAtTheEndsAndAlwaysRedrawTheMarker) {
  struct Case {
    int from;
    bool up;
    int to;
  } cases[] = {{8, true, 9}, {10, true, 10}, {8, false, 7}, {1, false, 1}};
  for (const Case& c : cases) {
    ProgramRig r(RigStart::Playing);
    r.q().score.CurrentDuration = static_cast<int16_t>(c.from);
    c.up ? DurationUpKey(r.q()) : DurationDownKey(r.q());
    EXPECT_EQ(r.q().score.CurrentDuration, c.to);
    // the marker's own cue sounds each time
    EXPECT_EQ(r.log.tones, (std::vector<uint32_t>{2000, 0})) << c.from;
  }
}

TEST(ToggleEditMode, SwitchesModeWithARisingCueThatKeepsItsTimeWhenSilent) {
  for (bool cues : {true, false}) {
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    q.sound.SoundCues = cues;
    double start = r.m().now_ms();
    ToggleEditMode(q);
    EXPECT_EQ(q.score.EditMode, EditingMode::VoiceEditing);
    // The command takes 130 ms on the machine's clock with cues on or off, so whatever follows it
    // happens at the same time in both settings.
    EXPECT_NEAR(r.m().now_ms() - start, 130.0, 0.01);
    if (cues) {
      // The four tones follow each other without a stop between them; the single 0 at the end
      // silences the last one.
      EXPECT_EQ(r.log.tones, (std::vector<uint32_t>{262, 330, 392, 523, 0}));
    } else {
      // Silencing calls may still be logged with cues off, so only values other than 0 are
      // refused.
      for (uint32_t hz : r.log.tones) EXPECT_EQ(hz, 0u) << "no tone starts with cues off";
    }
    ToggleEditMode(q);
    EXPECT_EQ(q.score.EditMode, EditingMode::AccordEditing);
  }
}

TEST(ToggleEditMode, ModeWordsCoverEachOther) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  // cells of column 54 on, pixel row 22: x 424..479, y 22..29
  auto word_area = [&] {
    std::vector<uint8_t> px;
    for (int y = 22; y < 30; ++y)
      for (int x = 424; x < 480; ++x) px.push_back(r.m().get_pixel(x, y));
    return px;
  };
  // The first word is taken before the other mode's word has been drawn by a toggle, the third
  // after it. If the two pictures are equal, nothing of the Accord editing word shows through.
  ToggleEditMode(q);
  auto voice = word_area();
  ToggleEditMode(q);
  auto accord = word_area();
  ToggleEditMode(q);
  EXPECT_EQ(word_area(), voice);
  // Had neither toggle drawn anything, the comparison above would pass as well; the two words must
  // differ.
  EXPECT_NE(voice, accord);
  // opaque cells on the background colour 1, letters in 14
  EXPECT_TRUE(
      std::all_of(accord.begin(), accord.end(), [](uint8_t c) { return c == 1 || c == 14; }));
}

// Voice 1 is enabled at the start, so switching 3 and then 1 leaves 3 alone. Each click is a 1000
// Hz tone and the 0 that ends it.
TEST(ToggleVoice, InvertsOneVoiceAndClicks) {
  ProgramRig r(RigStart::Playing);
  ToggleVoice(r.q(), 3);
  ToggleVoice(r.q(), 1);
  EXPECT_EQ(r.enabled_voices(), Voices{3});
  EXPECT_EQ(r.log.tones, (std::vector<uint32_t>{1000, 0, 1000, 0}));
}

// The overview map's cell of Block 30 (second row, x from 205) shows which
// columns are in use after each command that changes that.
TEST(OverviewMap, FollowsEntryDeletionAndInsertion) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  q.score.CurrentBlock = 30;
  DrawOverviewMap(q);
  // Column k is read at x 205 + k on one pixel row, so column 7 is at x 212. Colour 4 there means
  // the column is in use.
  auto lit = [&] {
    std::vector<int> columns;
    for (int k = 1; k <= kColumns; ++k)
      if (r.m().get_pixel(205 + k, 230) == 4) columns.push_back(k);
    return columns;
  };
  q.score.CurrentColumn = 7;
  r.enable_only({2});
  EnterNote(q);  // Voice 2; the entry moves on to Voice 3
  EXPECT_EQ(lit(), Voices{7});
  q.score.PitchCursor = kC4;
  EnterNote(q);
  r.enable_only({2});
  DeleteNotes(q);  // Voice 3 still sounds
  EXPECT_EQ(lit(), Voices{7});
  // From here the cursor stands left of the Accord: inserting at column 3 moves it from 7 to 8,
  // and deleting the empty column brings it back to 7.
  q.score.CurrentColumn = 3;
  InsertColumn(q);
  EXPECT_EQ(lit(), Voices{8});
  DeleteNotes(q);  // the empty column 3 closes up again
  EXPECT_EQ(lit(), Voices{7});
  q.score.CurrentColumn = 7;
  r.enable_only({3});
  DeleteNotes(q);
  EXPECT_EQ(lit(), Voices{});
  EXPECT_EQ(q.score.duration(7), 0);
}

// Commands that change many Accords leave the staves showing the Block as it
// now is: drawing it all again afterwards changes no pixel.
TEST(RedrawAfterManyChanges, TheStavesShowTheBlockAsItIsNow) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;
    std::function<void(Quavex&)> command;
  } cases[] = {
      {"insertion", {}, InsertColumn},
      {"closing a gap", {}, DeleteNotes},
      {"transposition step", {}, [](Quavex& q) { TranspositionStep(q, true); }},
      {"accord copy", {13, 0, 75, 0, 75, 13}, CopyAccord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRig r(RigStart::Playing);
    Quavex& q = r.q();
    // Column 8 stays empty so that DeleteNotes closes a gap instead of removing notes. The pitches
    // stay within the range for all columns, from 14 at the lowest to 55 at the highest.
    for (int k = 1; k <= 24; ++k)
      if (k != 8) r.set_accord(1, k, k % 10 + 1, {kA2 + k, kC4 + k % 7, 0, kE6 - k});
    q.score.PitchCursor = kC4;
    q.score.CurrentColumn = 8;
    MoveCursor(q, static_cast<int16_t>(AccordX(8)), StaffPositionTable[kC4]);
    RedrawAllAccords(q);
    // The script bytes are queued after the first picture's staves are drawn and before the
    // command runs; only the Accord copy brings any.
    r.play(c.keys);
    // The comparison covers rows 40 to 205 of page 1, so changes outside the staves, such as in
    // the overview map, do not count.
    auto staves = [&] {
      const auto page = r.page(1);
      return std::vector<uint8_t>(page.begin() + 40 * kScreenWidth,
                                  page.begin() + 206 * kScreenWidth);
    };
    const auto before = staves();
    c.command(q);
    const auto after = staves();
    // A command that did nothing would pass the redraw comparison below, so the picture has to
    // change first.
    EXPECT_NE(after, before) << "the change is seen";
    RedrawAllAccords(q);
    EXPECT_EQ(staves(), after);
  }
}

// Entry and deletion redraw one column and its neighbours only.
TEST(RedrawEconomy, NoteEntryAndDeletionStayInTheirStrips) {
  ProgramRig r(RigStart::Playing);
  Quavex& q = r.q();
  for (int k = 1; k <= 24; ++k) r.set_accord(1, k, k % 10 + 1, {k + 10, 40 - k, 0, kE6});
  q.score.PitchCursor = kC4;
  q.score.CurrentColumn = 12;
  MoveCursor(q, static_cast<int16_t>(AccordX(12)), StaffPositionTable[kC4]);
  RedrawAllAccords(q);
  // Both passes work on column 12 and build on each other. The entry writes C4 into Voice 1 and
  // enables Voice 2, so the deletion then removes the note of Voice 2.
  for (bool entry : {true, false}) {
    // The picture is taken anew in each pass, so the deletion is measured against the screen the
    // entry left.
    auto before = r.page(1);
    entry ? EnterNote(q) : DeleteNotes(q);
    auto after = r.page(1);
    for (int y = 40; y <= 205; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Pixels from x 275 to 353 may change: the strip of column 12 and its neighbours.
        // Everything else in the stave rows must be exactly as before.
        if (x >= 25 * 11 && x <= 25 * 13 + 28) continue;
        ASSERT_EQ(before[size_t(y * kScreenWidth + x)], after[size_t(y * kScreenWidth + x)])
            << (entry ? "entry" : "deletion") << " changed (" << x << ", " << y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace qx
