// SPDX-License-Identifier: MIT
// The score view as the user sees it: glyphs of the Accords at their pixels,
// the blanking of strips and staves, the Block number, the pointing hand and
// the markers on the keyboard drawing.
#include "screen/score_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <vector>

#include "platform/machine/font8x8.h"
#include "score/score_model.h"
#include "screen/images.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

constexpr uint8_t kNote = 2;
constexpr uint8_t kStaff = 5;
constexpr int kPagePixels = 640 * 350;

class ScoreView : public ::testing::Test {
 protected:
  Quavex& q() { return h.q(); }
  uint8_t at(int x, int y) const { return h.pixel(1, x, y); }

  // Accord k of the current Block: duration d and the pitches of Voices 1.. in order.
  void SetAccord(int k, int d, std::initializer_list<int> pitches) {
    int v = 1;
    for (int p : pitches) {
      if (v > 5) break;
      q().score.pitch(v++, k) = uint8_t(p);
    }
    for (; v <= 5; ++v) q().score.pitch(v, k) = 0;
    q().score.duration(k) = uint8_t(d);
  }

  // Every coloured pixel of the image has its colour bits set on page 1 at
  // (x, y): the image was put there with OR (or onto black).
  ::testing::AssertionResult ShowsImage(const ImageView& image, int x, int y, int page = 1) {
    for (int row = 0; row < image.height; ++row)
      for (int col = 0; col < image.width; ++col) {
        const uint8_t want = image.pixels[row * image.width + col];
        const uint8_t got = h.pixel(page, x + col, y + row);
        if ((got & want) != want)
          return ::testing::AssertionFailure() << "pixel (" << x + col << ", " << y + row << ") is "
                                               << int(got) << ", image has " << int(want);
      }
    return ::testing::AssertionSuccess();
  }

  // Pixels of a rectangle that are not 0.
  int Inked(int x1, int y1, int x2, int y2) const {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) count += at(x, y) != 0;
    return count;
  }

  std::vector<uint8_t> Page(int page) const {
    const uint8_t* data = h.m().page_data(page);
    return std::vector<uint8_t>(data, data + kPagePixels);
  }

  // Rows of column x on page 1 whose pixel is exactly `colour`.
  std::set<int> RowsOf(int x, uint8_t colour) const {
    std::set<int> rows;
    for (int y = 40; y <= 205; ++y)
      if (at(x, y) == colour) rows.insert(y);
    return rows;
  }

  test::ProgramRig h{test::RigStart::OnScreen};
};

TEST_F(ScoreView, RestsByDurationWithTheirDots) {
  struct Case {
    int d;
    const ImageView* image;  // nullptr: a solid bar
    int x_offset, y, bar_top;
  };
  const Case cases[] = {
      {1, nullptr, 0, 0, 91},
      {2, nullptr, 0, 0, 91},
      {3, nullptr, 0, 0, 94},
      {4, nullptr, 0, 0, 94},
      {5, &QuarterRestImage, 17, 84, 0},
      {6, &QuarterRestImage, 17, 84, 0},
      {7, &EighthRestImage, 15, 91, 0},
      {8, &EighthRestImage, 15, 91, 0},
      {9, &SixteenthRestImage, 13, 91, 0},
      {10, &SixteenthRestImage, 13, 91, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    const int k = 2 * c.d, b = 25 * k;  // strips apart: no dot of a neighbour
    SetAccord(k, c.d, {});
    DrawAccord(q(), k);
    if (c.image == nullptr) {
      // A 7 x 4 bar and nothing else in the treble staff but the dot.
      for (int y = c.bar_top; y <= c.bar_top + 3; ++y)
        for (int x = b + 17; x <= b + 23; ++x) ASSERT_EQ(at(x, y), kNote) << x << "," << y;
      EXPECT_EQ(Inked(b, 40, b + 26, 205), 28);
    } else {
      EXPECT_TRUE(ShowsImage(*c.image, b + c.x_offset, c.y));
    }
    EXPECT_EQ(at(b + 27, 95), c.d % 2 == 1 ? kNote : 0);
  }
}

TEST_F(ScoreView, EmptyAccordDrawsNothing) {
  SetAccord(5, 0, {28, 40});
  DrawAccord(q(), 5);
  EXPECT_EQ(Inked(0, 40, 639, 205), 0);
}

TEST_F(ScoreView, LedgerLinesByPosition) {
  struct Case {
    int p;
    std::set<int> rows;
  };
  const Case cases[] = {
      {1, {182, 190, 198}}, {2, {182, 190, 198}}, {3, {182, 190}}, {5, {182, 190}},
      {6, {182}},           {8, {182}},           {9, {}},         {27, {}},
      {28, {122}},          {29, {122}},          {30, {}},        {48, {}},
      {49, {74}},           {51, {74}},           {52, {74, 66}},  {56, {74, 66, 58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    ClearStaves(q());
    SetAccord(7, 2, {c.p});  // a whole note: nothing else reaches the strip's right end
    DrawAccord(q(), 7);
    const int b = 175;
    std::set<int> staff_lines = {82, 90, 98, 106, 114, 142, 150, 158, 166, 174};
    std::set<int> ledgers;
    for (int y : RowsOf(b + 27, kStaff))
      if (!staff_lines.count(y)) ledgers.insert(y);
    EXPECT_EQ(ledgers, c.rows);
    for (int y : c.rows) {
      EXPECT_NE(at(b + 14, y) & kStaff, 0) << "left end at " << y;
      EXPECT_EQ(at(b + 28, y), 0) << "ends at b + 27";
    }
  }
}

TEST_F(ScoreView, SharpsStandLeftOfTheirHeadByRow) {
  struct Case {
    int p, x_offset, y, other_offset;
  };
  // y 196 is 4 mod 8: far left; y 176 is 0 mod 8: close to the head.
  const Case cases[] = {{2, 1, 195, 9}, {10, 9, 175, 1}, {29, 9, 119, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    ClearStaves(q());
    SetAccord(9, 6, {c.p});
    DrawAccord(q(), 9);
    const int b = 225;
    EXPECT_TRUE(ShowsImage(SharpImage, b + c.x_offset, c.y));
    // The other place holds no sharp (ledger lines start at b + 14).
    for (int y = c.y; y < c.y + 7; ++y)
      for (int x = b + c.other_offset; x < std::min(b + c.other_offset + 8, b + 14); ++x)
        EXPECT_EQ(at(x, y) & kNote, 0) << x << "," << y;
  }
  // A natural gets no sharp: left of its head only the staff lines.
  ClearStaves(q());
  SetAccord(9, 6, {11});
  DrawAccord(q(), 9);
  for (int y = 40; y <= 205; ++y)
    for (int x = 226; x <= 241; ++x) ASSERT_EQ(at(x, y) & kNote, 0) << x << "," << y;
}

TEST_F(ScoreView, HeadsStemsAndDotsByDuration) {
  struct Case {
    int d;
    bool filled, stem, dot;
  };
  const Case cases[] = {
      {1, false, false, true}, {2, false, false, false}, {3, false, true, true},
      {4, false, true, false}, {5, true, true, true},    {6, true, true, false},
      {7, true, true, true},   {10, true, true, false},
  };
  const int p = 37, y = StaffY(p);  // A4, in the space above the G line
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    ClearStaves(q());
    SetAccord(4, c.d, {p});
    DrawAccord(q(), 4);
    const int b = 100;
    EXPECT_TRUE(ShowsImage(NoteHeadImage, b + 17, y));
    EXPECT_EQ(at(b + 20, y + 2), c.filled ? kNote : 0);
    for (int row = y - 15; row < y; ++row) ASSERT_EQ(at(b + 24, row) == kNote, c.stem) << row;
    EXPECT_EQ(at(b + 27, y + 1), c.dot ? kNote : 0);
  }
}

TEST_F(ScoreView, FlagsGoOnTheTopNoteOfEachCloseRun) {
  struct Case {
    int d;
    std::vector<int> pitches;
    std::vector<int> flag_tops;
  };
  const Case cases[] = {
      {8, {28, 32}, {98}},              // C4 + E4: 8 pixels apart, one flag on E4
      {8, {28, 40}, {106, 78}},         // C4 + C5: 28 pixels apart, both
      {8, {32, 28}, {98}},              // the Voice order does not matter
      {8, {32, 32}, {98}},              // one position, one flag
      {10, {28, 32}, {98, 102}},        // a sixteenth: two flags
      {8, {1, 56}, {182, 42}},          // far apart, with ledger lines under the flag
      {8, {28, 32, 37, 42}, {74}},      // a close chord: the top note only
      {8, {28, 32, 37, 44}, {86, 70}},  // 16 pixels between the top two
      {6, {28, 40}, {}},                // a quarter has no flag
      {8, {28, 30, 0, 47, 49}, {102, 58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pitches));
    ClearStaves(q());
    const int k = 12, b = 300;
    q().score.duration(k) = uint8_t(c.d);
    for (int v = 1; v <= 5; ++v)
      q().score.pitch(v, k) = uint8_t(v <= int(c.pitches.size()) ? c.pitches[size_t(v - 1)] : 0);
    DrawAccord(q(), k);
    // The flags are the only note-coloured pixels right of the stem.
    bool want[350][3] = {};
    for (int top : c.flag_tops)
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 3; ++col)
          want[top + row][col] |= FlagImage.pixels[row * 3 + col] != 0;
    for (int y = 40; y <= 205; ++y)
      for (int col = 0; col < 3; ++col)
        ASSERT_EQ((at(b + 25 + col, y) & kNote) != 0, want[y][col]) << b + 25 + col << "," << y;
    // Every note has its 15-pixel stem.
    for (int p : c.pitches) {
      if (p == 0) continue;
      for (int row = StaffY(p) - 15; row <= StaffY(p); ++row)
        ASSERT_NE(at(b + 24, row) & kNote, 0) << p << " at " << row;
    }
  }
}

// A block file may hold any byte: a pitch above 56 is no note to draw or mark.
TEST_F(ScoreView, PitchesOutsideTheStaffAreLeftOut) {
  SetAccord(6, 8, {40});
  DrawAccord(q(), 6);
  UpdateKeyMarkers(q(), 6, 30);
  const std::vector<uint8_t> valid_only = Page(1);
  h.enter_graphics();
  std::fill(q().screen.ShownKeyMarks, q().screen.ShownKeyMarks + 7, 0);
  SetAccord(6, 8, {40, 200, 57});
  DrawAccord(q(), 6);
  UpdateKeyMarkers(q(), 6, 30);
  EXPECT_EQ(Page(1), valid_only);
  SetAccord(6, 8, {});
  UpdateKeyMarkers(q(), 6, 0);
  EXPECT_EQ(Inked(0, 240, 639, 349), 0) << "the markers removed again";
}

TEST_F(ScoreView, ClearAccordReachesFourPixelsIntoEachNeighbour) {
  q().m.set_fill_style(1, 3);
  q().m.bar(0, 30, 639, 215);
  ClearAccord(q(), 5);  // strip 125..153
  for (int y = 30; y <= 215; ++y) {
    SCOPED_TRACE(y);
    const bool inside = y >= 40 && y <= 205;
    const bool line =
        (y >= 82 && y <= 114 && (y - 82) % 8 == 0) || (y >= 142 && y <= 174 && (y - 142) % 8 == 0);
    EXPECT_EQ(at(124, y), 3);
    EXPECT_EQ(at(154, y), 3);
    for (int x : {125, 128, 129, 140, 149, 150, 153})
      ASSERT_EQ(at(x, y), !inside ? 3 : line ? kStaff : 0) << x;
  }
}

TEST_F(ScoreView, ClearStavesStartsInsideTheBassClef) {
  q().m.set_fill_style(1, 3);
  q().m.bar(0, 30, 639, 215);
  q().m.put_image(0, 142, BassClefImage, PutMode::Copy);
  ClearStaves(q());
  EXPECT_EQ(at(21, 100), 3);
  EXPECT_EQ(at(22, 100), 0);
  EXPECT_EQ(at(639, 205), 0);
  EXPECT_EQ(at(639, 206), 3);
  EXPECT_EQ(at(22, 39), 3);
  // Lines from x 20, over the clef's edge; the clef's last column blanked between them.
  EXPECT_EQ(at(19, 90), 3);
  for (int x : {20, 21, 22, 300, 639}) {
    EXPECT_EQ(at(x, 90), kStaff);
    EXPECT_EQ(at(x, 150), kStaff);
  }
  for (int y = 143; y < 150; ++y) EXPECT_EQ(at(22, y), 0);
}

TEST_F(ScoreView, RedrawBlockShowsTheBlockNumberInTwoDigits) {
  struct Case {
    int block;
    const char* text;
  };
  for (const Case& c : {Case{7, "07"}, Case{42, "42"}, Case{10, "10"}}) {
    SCOPED_TRACE(c.text);
    q().score.CurrentBlock = uint8_t(c.block);
    RedrawBlock(q());
    for (int y = 11; y <= 21; ++y)
      for (int x = 550; x <= 569; ++x) {
        const int gx = x - 551, gy = y - 12;
        bool ink = false;
        if (gx >= 0 && gx < 16 && gy >= 0 && gy < 8)
          ink = kFont8x8[uint8_t(c.text[gx / 8])][gy] & (0x80 >> (gx % 8));
        ASSERT_EQ(at(x, y), ink ? 14 : 1) << x << "," << y;
      }
  }
}

TEST_F(ScoreView, RedrawBlockReplacesTheStavesWithTheCurrentBlock) {
  SetAccord(3, 6, {40});  // Block 1
  q().score.CurrentBlock = 2;
  SetAccord(6, 6, {44});
  q().score.CurrentBlock = 1;
  RedrawBlock(q());
  EXPECT_TRUE(ShowsImage(NoteHeadImage, 75 + 17, StaffY(40)));
  q().score.CurrentBlock = 2;
  RedrawBlock(q());
  EXPECT_EQ(Inked(75, 40, 100, 205), 26 * 10) << "only the staff lines are left";
  EXPECT_TRUE(ShowsImage(NoteHeadImage, 150 + 17, StaffY(44)));
}

// The cursor as the start-up leaves it: a blank save-under from the top
// rows, then placed at Accord 1 on B3.
class Cursor : public ScoreView {
 protected:
  void SetUp() override {
    ScoreView::SetUp();
    ClearStaves(q());
    SetAccord(3, 8, {27, 33});
    SetAccord(4, 3, {30});
    SetAccord(5, 10, {});
    for (int k = 1; k <= 24; ++k) DrawAccord(q(), k);
    background = Page(1);
    q().m.get_image(0, 1, 23, 11, q().screen.Cursor.save_under);
    PlaceCursor(q(), 46, 136);
  }

  // Page 1 equals the background everywhere but under the sprite.
  ::testing::AssertionResult OnlyTheSpriteDiffers() {
    const CursorSprite& s = q().screen.Cursor;
    const int left = s.x - (s.facing == Facing::Right ? 23 : 0);
    const std::vector<uint8_t> now = Page(1);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool under = x >= left && x <= left + 23 && y >= s.y && y <= s.y + 11;
        const size_t at = size_t(y * kScreenWidth + x);
        if (!under && now[at] != background[at])
          return ::testing::AssertionFailure() << "(" << x << ", " << y << ") changed";
      }
    return ::testing::AssertionSuccess();
  }

  std::vector<uint8_t> background;
};

TEST_F(Cursor, PlaceCursorDrawsTheRightHandAtTheStartPlace) {
  EXPECT_EQ(q().screen.Cursor.x, 46);
  EXPECT_EQ(q().screen.Cursor.y, 136);
  EXPECT_EQ(q().screen.Cursor.facing, Facing::Right);
  EXPECT_TRUE(ShowsImage(HandRightImage, 23, 136));
  EXPECT_TRUE(OnlyTheSpriteDiffers());
}

TEST_F(Cursor, HandFacesTheWayItLastMovedHorizontally) {
  struct Step {
    int column, position;
    Facing facing;
  };
  const Step steps[] = {
      {3, 27, Facing::Right}, {4, 27, Facing::Right},  {4, 40, Facing::Right},
      {4, 11, Facing::Right}, {3, 11, Facing::Left},   {3, 33, Facing::Left},
      {3, 33, Facing::Left},  {24, 56, Facing::Right}, {1, 1, Facing::Left},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.column << "/" << s.position);
    const int16_t x = int16_t(AccordX(s.column)), y = int16_t(StaffY(s.position));
    const uint64_t frame = q().m.frame_index();
    MoveCursor(q(), x, y);
    EXPECT_EQ(q().m.frame_index() - frame, 3u) << "three retraces a move";
    EXPECT_EQ(q().screen.Cursor.x, x);
    EXPECT_EQ(q().screen.Cursor.y, y);
    ASSERT_EQ(q().screen.Cursor.facing, s.facing);
    if (s.facing == Facing::Right) {
      EXPECT_TRUE(ShowsImage(HandRightImage, x - 23, y));  // x - 23 .. x
    } else {
      EXPECT_TRUE(ShowsImage(HandLeftImage, x, y));  // x .. x + 22
    }
    EXPECT_NE(at(x, y + 2), 0) << "the finger tip touches x";
    EXPECT_TRUE(OnlyTheSpriteDiffers()) << "the save-under restores the old place";
    EXPECT_EQ(q().m.active_page(), 1);
  }
  HideCursor(q());
  EXPECT_EQ(Page(1), background);
}

TEST_F(Cursor, HideAndShowAroundDrawing) {
  MoveCursor(q(), int16_t(AccordX(3)), int16_t(StaffY(33)));
  HideCursor(q());
  EXPECT_EQ(Page(1), background);
  // Drawing under a hidden cursor is what the next ShowCursor saves.
  SetAccord(3, 6, {33});
  ClearAccord(q(), 3);
  DrawAccord(q(), 3);
  DrawAccord(q(), 2);
  DrawAccord(q(), 4);
  background = Page(1);
  ShowCursor(q());
  EXPECT_TRUE(ShowsImage(HandRightImage, AccordX(3) - 23, StaffY(33)));
  MoveCursor(q(), int16_t(AccordX(6)), int16_t(StaffY(33)));
  EXPECT_TRUE(OnlyTheSpriteDiffers());
}

TEST(KeyXTest, KeysOfTheKeyboardDrawing) {
  const std::pair<int, int> cases[] = {{1, 32},   {2, 39},   {3, 46},   {4, 60},  {5, 67},
                                       {27, 242}, {28, 256}, {29, 263}, {56, 480}};
  for (auto [p, x] : cases) EXPECT_EQ(KeyX(p), x) << p;
}

TEST_F(ScoreView, KeyMarkersFollowTheAccordAndThePitchCursor) {
  // White keys over the keyboard area, so that XOR shows up against them.
  q().m.set_fill_style(1, 15);
  q().m.bar(0, 240, 560, 339);
  const std::vector<uint8_t> keys = Page(1);
  SetAccord(2, 0, {27, 29, 0, 0, 27});  // shown even without a duration
  UpdateKeyMarkers(q(), 2, 30);
  auto shows_xor = [&](const ImageView& image, int x, int y) {
    for (int row = 0; row < image.height; ++row)
      for (int col = 0; col < image.width; ++col)
        if (at(x + col, y + row) != (15 ^ image.pixels[row * image.width + col])) return false;
    return true;
  };
  EXPECT_TRUE(shows_xor(VoiceMarkerImages[1], KeyX(27), 289));
  EXPECT_TRUE(shows_xor(VoiceMarkerImages[2], KeyX(29), 255));
  EXPECT_TRUE(shows_xor(VoiceMarkerImages[5], KeyX(27), 321));
  EXPECT_TRUE(shows_xor(HandLeftImage, KeyX(30) + 4, 315));
  EXPECT_EQ(std::vector<int>(q().screen.ShownKeyMarks + 1, q().screen.ShownKeyMarks + 7),
            (std::vector<int>{27, 29, 0, 0, 27, 30}));

  // The same Accord and pitch cursor again: nothing drawn.
  const std::vector<uint8_t> shown = Page(1);
  UpdateKeyMarkers(q(), 2, 30);
  EXPECT_EQ(Page(1), shown);

  // A sharp pitch cursor sits on the black key.
  UpdateKeyMarkers(q(), 2, 31);
  EXPECT_TRUE(shows_xor(HandLeftImage, KeyX(31) + 4, 275));

  // An Accord without notes and no pitch cursor: every marker removed.
  SetAccord(3, 6, {});
  UpdateKeyMarkers(q(), 3, 0);
  EXPECT_EQ(Page(1), keys);
}

}  // namespace
}  // namespace qx
