// SPDX-License-Identifier: MIT
// The overview map, the file name, the voice boxes and the duration marker.
#include "screen/panels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/font_writer.h"
#include "screen/images.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

struct Panels : ::testing::Test {
  test::ProgramRig h{test::RigStart::OnScreen};
  Quavex& q = h.q();
  uint8_t at(int x, int y) const { return h.pixel(1, x, y); }
};

// Left edge x0 of Block b's cell and its top row.
int CellX0(int block) { return 25 * ((block - 1) % 21) + 5; }
int CellTop(int block) { return block <= 21 ? 210 : 225; }

// Whether duration glyph g (0 the sixteenth .. 4 the whole) inks row i, column j.
bool GlyphInk(int g, int i, int j) {
  const ImageView& glyph = DurationGlyphs[g];
  EXPECT_EQ(glyph.width, 9);
  EXPECT_EQ(glyph.height, 15);
  return glyph.pixels[i * glyph.width + j] == 2;
}

TEST_F(Panels, EmptyScoreShowsPlainCellsAndTheFrameAroundBlockOne) {
  DrawOverviewMap(q);
  EXPECT_EQ(at(0, 206), 9);
  EXPECT_EQ(at(535, 240), 9);
  EXPECT_EQ(at(2, 223), 1);  // the map's own fill between the cells
  for (int b = 1; b <= 42; ++b) {
    const int x0 = CellX0(b), top = CellTop(b);
    for (int y = top; y <= top + 11; ++y)
      for (int x = x0 + 1; x <= x0 + 24; ++x)
        ASSERT_EQ(at(x, y), 8) << "Block " << b << " (" << x << ", " << y << ")";
    // The frame rows above and below the cell: only Block 1's are lit.
    const uint8_t frame = b == 1 ? 14 : 1;
    EXPECT_EQ(at(x0 + 10, top - 1), frame) << b;
    EXPECT_EQ(at(x0 + 10, top + 12), frame) << b;
  }
  EXPECT_EQ(at(5, 215), 14);
  EXPECT_EQ(at(30, 215), 14);
}

TEST_F(Panels, MarkingColumnTwentyFourLightsOnlyTheCurrentBlocksRow) {
  struct Case {
    int block, lit_top, dark_top;
  } cases[] = {{21, 210, 225}, {42, 225, 210}};
  for (const Case& c : cases) {
    test::ProgramRig fresh(test::RigStart::OnScreen);
    Quavex& p = fresh.q();
    DrawOverviewMap(p);
    p.score.CurrentBlock = uint8_t(c.block);
    p.score.CurrentColumn = 24;
    MarkOverviewColumn(p, 4);
    for (int y = 0; y < 12; ++y) {
      EXPECT_EQ(fresh.pixel(1, 529, c.lit_top + y), 4) << c.block;
      EXPECT_EQ(fresh.pixel(1, 529, c.dark_top + y), 8) << c.block;
      EXPECT_EQ(fresh.pixel(1, 528, c.lit_top + y), 8) << c.block;
    }
    MarkOverviewColumn(p, 8);  // the delete that empties the column
    for (int y = 0; y < 12; ++y) EXPECT_EQ(fresh.pixel(1, 529, c.lit_top + y), 8) << c.block;
  }
}

TEST_F(Panels, OccupiedColumnsAndTheCurrentFrameFollowTheScore) {
  for (int k = 1; k <= 24; ++k) q.score.cell(5, 6, k) = 3;  // Block 5 full
  q.score.cell(30, 6, 7) = 1;                               // one column of Block 30
  q.score.cell(30, 1, 8) = 20;                              // a pitch alone marks nothing
  q.score.CurrentBlock = 30;
  DrawOverviewMap(q);
  for (int y = 210; y <= 221; ++y)
    for (int x = CellX0(5) + 1; x <= CellX0(5) + 24; ++x) ASSERT_EQ(at(x, y), 4);
  const int x0 = CellX0(30);
  EXPECT_EQ(at(x0 + 7, 230), 4);
  EXPECT_EQ(at(x0 + 8, 230), 8);
  EXPECT_EQ(at(x0 + 6, 230), 8);
  // Frame around Block 30 (x0 .. x0 + 25, rows 224..237), none around Block 1.
  EXPECT_EQ(at(x0, 224), 14);
  EXPECT_EQ(at(x0 + 25, 237), 14);
  EXPECT_EQ(at(x0 + 12, 237), 14);
  EXPECT_EQ(at(5, 215), 1);
  EXPECT_EQ(at(15, 209), 1);
}

// The library's text: glyph bits in fg over a background that stays bg.
::testing::AssertionResult GraphicsTextShows(const test::ProgramRig& h, int x, int y,
                                             const std::string& text, uint8_t fg, uint8_t bg) {
  for (size_t n = 0; n < text.size(); ++n)
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b) {
        const int px = x + 8 * int(n) + b;
        if (px > 639) continue;
        const bool set = TextFont[uint8_t(text[n])][r] & (0x80 >> b);
        const uint8_t got = h.pixel(1, px, y + r);
        if (got != (set ? fg : bg))
          return ::testing::AssertionFailure() << "'" << text << "' char " << n << " at (" << px
                                               << ", " << y + r << "): " << int(got);
      }
  return ::testing::AssertionSuccess();
}

TEST_F(Panels, FileNameShowsTheLastPartOfTheName) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {{"D:\\MUSIC\\TUNE", "TUNE"}, {"A:TUNE", "TUNE"}, {"", " NoName"}, {"TUNE", "TUNE"},
               {"C:\\SONGS\\", " NoName"},  {"B:", " NoName"}};
  for (const Case& c : cases) {
    test::ProgramRig fresh(test::RigStart::OnScreen);
    DrawFileName(fresh.q(), c.name);
    EXPECT_TRUE(GraphicsTextShows(fresh, 143, 18, c.shown, 14, 1)) << c.name;
    // The box is filled in colour 1 up to its right edge behind the text.
    const int text_end = 143 + 8 * int(std::strlen(c.shown));
    for (int x = text_end; x <= 210; ++x) EXPECT_EQ(fresh.pixel(1, x, 30), 1) << c.name;
    EXPECT_EQ(fresh.pixel(1, 141, 11), 1);
    EXPECT_EQ(fresh.pixel(1, 140, 11), 0);  // the outline is not part of it
  }
}

TEST_F(Panels, LongFileNameRunsOutOfTheBoxButNotOffTheScreen) {
  std::string name(255, 'N');
  DrawFileName(q, name.c_str());
  // Inside the box on its fill, then on past it up to the screen's edge.
  EXPECT_TRUE(GraphicsTextShows(h, 143, 18, name.substr(0, 8), 14, 1));
  EXPECT_TRUE(GraphicsTextShows(h, 215, 18, name.substr(0, 53), 14, 0));
  // Nothing wraps round onto the following rows at the left edge.
  for (int y = 18; y <= 27; ++y)
    for (int x = 0; x < 141; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
}

TEST_F(Panels, VoiceBoxesShowTheEnabledVoicesAndClickOnRequest) {
  q.score.VoiceEnabled[1] = true;
  q.score.VoiceEnabled[2] = false;
  q.score.VoiceEnabled[3] = true;
  q.score.VoiceEnabled[4] = false;
  q.score.VoiceEnabled[5] = true;
  const double start = h.m().now_ms();
  DrawVoiceBoxes(q, false);
  EXPECT_NEAR(h.m().now_ms() - start, 0.0, 0.01);
  for (int v = 1; v <= 5; ++v) {
    const uint8_t fill = q.score.VoiceEnabled[v] ? 4 : 0;
    EXPECT_EQ(at(20 * v + 1, 21), fill) << v;
    EXPECT_EQ(at(20 * v + 14, 34), fill) << v;
    EXPECT_EQ(at(20 * v, 21), 0) << v;  // outside the fill
    EXPECT_TRUE(GraphicsTextShows(h, 20 * v + 4, 23, std::string(1, char('0' + v)), 14, fill));
  }
  const double before_click = h.m().now_ms();
  DrawVoiceBoxes(q, true);
  EXPECT_NEAR(h.m().now_ms() - before_click, 20.0, 0.01);
}

// The marker's column x 620..630 from y 230 down to 340 after drawing code d.
struct Marker {
  uint8_t column[111][11];
};

Marker DrawMarker(int code) {
  test::ProgramRig fresh(test::RigStart::OnScreen);
  fresh.q().score.CurrentDuration = int16_t(code);
  const double start = fresh.m().now_ms();
  DrawDurationMarker(fresh.q());
  EXPECT_NEAR(fresh.m().now_ms() - start, 120.0, 0.01) << code;
  Marker m{};
  for (int y = 230; y <= 340; ++y)
    for (int x = 620; x <= 630; ++x) m.column[y - 230][x - 620] = fresh.pixel(1, x, y);
  return m;
}

TEST_F(Panels, DurationMarkerBlackAboveHatchBelowGlyphAtItsPlace) {
  for (int code = 1; code <= 10; ++code) {
    const Marker m = DrawMarker(code);
    const int y0 = 214 + 10 * code;
    int hatch = 0;
    for (int y = 230; y <= 340; ++y)
      for (int x = 620; x <= 630; ++x) {
        const uint8_t c = m.column[y - 230][x - 620];
        const int i = y - y0, j = x - 621;
        const bool in_glyph = i >= 0 && i < 15 && j >= 0 && j < 9;
        if (in_glyph && c == 2) continue;
        if (y < y0 + 16) {
          ASSERT_EQ(c, 0) << code << " (" << x << ", " << y << ")";
        } else {
          // The light backslash hatch, aligned to the screen like every fill pattern.
          static constexpr uint8_t kLightBackslash[8] = {0xA5, 0xD2, 0x69, 0xB4,
                                                         0x5A, 0x2D, 0x96, 0x4B};
          const bool lit = kLightBackslash[y & 7] & (0x80 >> (x & 7));
          ASSERT_EQ(c, lit ? 12 : 0) << code << " (" << x << ", " << y << ")";
          hatch += c == 12;
        }
      }
    if (y0 + 16 <= 340) {
      EXPECT_GT(hatch, 0) << code;
    }
    // The glyph: exactly its pixels of value 2, plus the dot on odd codes.
    const int glyph = (10 - code) / 2;
    for (int i = 0; i < 15; ++i)
      for (int j = 0; j < 9; ++j) {
        const bool dot = code % 2 == 1 && i == 14 && j == 7;
        const bool ink = GlyphInk(glyph, i, j) || dot;
        if (y0 + i < 230) continue;
        EXPECT_EQ(m.column[y0 + i - 230][j + 1] == 2, ink) << code << " " << i << "," << j;
      }
  }
}

TEST_F(Panels, CodesFiveAndSixShowTheQuarterTenPixelsApartTheFiveDotted) {
  const Marker five = DrawMarker(5), six = DrawMarker(6);
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j < 9; ++j) {
      const bool ink5 = five.column[264 + i - 230][j + 1] == 2;
      const bool ink6 = six.column[274 + i - 230][j + 1] == 2;
      if (i == 14 && j == 7) {
        EXPECT_TRUE(ink5);
        EXPECT_FALSE(ink6);
      } else {
        EXPECT_EQ(ink5, ink6) << i << "," << j;
        EXPECT_EQ(ink6, GlyphInk(2, i, j));
      }
    }
}

TEST(DurationGlyphs, StemInColumnFiveHeadsInRowsElevenToFourteen) {
  for (int g = 0; g < 5; ++g) {
    int head = 0;
    for (int i = 11; i <= 14; ++i)
      for (int j = 0; j <= 5; ++j) head += GlyphInk(g, i, j);
    EXPECT_GE(head, 8) << g;
    for (int i = 0; i < 11; ++i) {
      for (int j = 0; j < 5; ++j) EXPECT_FALSE(GlyphInk(g, i, j)) << g;
      EXPECT_EQ(GlyphInk(g, i, 5), g != 4) << g << " row " << i;
    }
  }
  // Hollow heads for the half and the whole, a filled one for the shorter notes.
  EXPECT_TRUE(GlyphInk(2, 12, 2));
  EXPECT_FALSE(GlyphInk(3, 12, 2));
  EXPECT_FALSE(GlyphInk(4, 12, 2));
}

}  // namespace
}  // namespace qx
