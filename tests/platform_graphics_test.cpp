// SPDX-License-Identifier: MIT
// The machine's graphics library, checked through the pixels of its pages and
// of the frame it composes, and the text font checked against its source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/font8x8.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

constexpr int W = kScreenWidth;
constexpr int H = kScreenHeight;

struct Graphics : ::testing::Test {
  Graphics() { h.enter_graphics(); }
  Machine& m() { return h.m(); }
  uint8_t at(int x, int y) { return h.pixel(m().active_page(), x, y); }
  void fill_page(int page, uint8_t colour) {
    const int active = m().active_page();
    m().set_active_page(page);
    m().set_fill_style(1, colour);
    m().bar(0, 0, W - 1, H - 1);
    m().set_active_page(active);
  }
  // Counts the pixels of the visible active page that have the colour.
  int count(uint8_t colour) {
    int n = 0;
    for (int i = 0; i < W * H; ++i) n += m().page_data(m().active_page())[i] == colour;
    return n;
  }
  std::vector<uint8_t> frame() {
    std::vector<uint8_t> out(size_t(W) * H);
    m().compose_frame(out.data());
    return out;
  }
  test::ProgramRig h;
};

// ---- mode, palette, frame ---------------------------------------------

TEST_F(Graphics, OpeningClearsBothPagesAndSelectsTheStandardState) {
  fill_page(0, 7);
  fill_page(1, 9);
  m().set_color(3);
  m().set_line_compare(100);
  m().set_palette_register(6, 0x3B);
  m().init_graph();
  EXPECT_TRUE(m().in_graphics());
  EXPECT_EQ(m().active_page(), 0);
  EXPECT_EQ(m().visual_page(), 0);
  EXPECT_EQ(m().line_compare(), 349);
  EXPECT_EQ(m().color(), 15);
  const uint8_t ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int r = 0; r < 16; ++r) EXPECT_EQ(m().palette_register(r), ega[r]) << r;
  for (int page = 0; page < 2; ++page)
    for (int i = 0; i < Machine::kPagePixels; ++i)
      ASSERT_EQ(m().page_data(page)[i], 0) << page << " " << i;
  // The default fill is solid colour 15.
  m().bar(0, 0, 0, 0);
  EXPECT_EQ(at(0, 0), 15);
}

TEST_F(Graphics, TextModeShowsNothing) {
  fill_page(1, 9);
  m().close_graph();
  EXPECT_FALSE(m().in_graphics());
  for (uint8_t v : frame()) ASSERT_EQ(v, 0);
}

TEST_F(Graphics, PaletteRegistersKeepSixBits) {
  m().set_palette_register(3, 0xFF);
  EXPECT_EQ(m().palette_register(3), 0x3F);
  m().set_palette_register(19, 0x2A);  // register numbers wrap to 0..15
  EXPECT_EQ(m().palette_register(3), 0x2A);
}

// Each line of a page holds its own number, so the frame tells which page
// line it shows where.
void NumberLines(Machine& m, int page, uint8_t base) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) m.page_data(page)[y * W + x] = uint8_t(base + y);
}

TEST_F(Graphics, BelowTheSplitPageZeroShowsFromItsFirstLine) {
  NumberLines(m(), 0, 0);
  NumberLines(m(), 1, 100);
  struct Case {
    uint16_t split;
    int last_visual_line;  // lines 0..this come from the visual page 1
  };
  for (Case c : {Case{349, 349}, Case{0, 0}, Case{172, 172}, Case{351, 349}, Case{1000, 349}}) {
    m().set_line_compare(c.split);
    const std::vector<uint8_t> f = frame();
    for (int y = 0; y < H; ++y) {
      const uint8_t want = y <= c.last_visual_line ? uint8_t(100 + y) : uint8_t(y - c.split - 1);
      ASSERT_EQ(f[size_t(y) * W], want) << "split " << c.split << " line " << y;
      ASSERT_EQ(f[size_t(y) * W + W - 1], want) << "split " << c.split << " line " << y;
    }
  }
}

TEST_F(Graphics, WithVisualPageZeroBothPartsShowPageZero) {
  fill_page(0, 3);
  NumberLines(m(), 1, 100);
  m().set_visual_page(0);
  for (uint16_t split : {uint16_t(0), uint16_t(100), uint16_t(349)}) {
    m().set_line_compare(split);
    for (uint8_t v : frame()) ASSERT_EQ(v, 3) << split;
  }
}

// ---- latch copies -------------------------------------------------------

TEST_F(Graphics, LatchCopyMovesALinearSpanOfBytes) {
  fill_page(1, 6);
  // The bytes from (20, 10) through (30, 12): byte 2 of line 10 to byte 3 of line 12.
  const int32_t first = 10 * 80 + 20 / 8;
  const int32_t count = 2 * 80 + (30 / 8 + 1) - 20 / 8;
  m().latch_copy(1, 0, first, count);
  auto page0 = [&](int x, int y) { return h.pixel(0, x, y); };
  EXPECT_EQ(page0(15, 10), 0);
  EXPECT_EQ(page0(16, 10), 6);
  EXPECT_EQ(page0(639, 10), 6);
  EXPECT_EQ(page0(0, 11), 6);
  EXPECT_EQ(page0(639, 11), 6);
  EXPECT_EQ(page0(31, 12), 6);
  EXPECT_EQ(page0(32, 12), 0);
  EXPECT_EQ(page0(639, 9), 0);
  EXPECT_EQ(page0(0, 13), 0);
  EXPECT_EQ(h.pixel(1, 0, 0), 6);  // the source stays
}

TEST_F(Graphics, LatchCopyIgnoresAddressesOutsideThePage) {
  uint8_t* from = m().page_data(1);
  for (int i = 0; i < Machine::kPagePixels; ++i) from[i] = 4;
  const uint8_t* to = m().page_data(0);
  m().latch_copy(1, 0, -5, 10);  // bytes 0..4
  EXPECT_EQ(to[4 * 8 + 7], 4);
  EXPECT_EQ(to[5 * 8], 0);
  m().latch_copy(1, 0, Machine::kPageBytes - 2, 100);  // the last two bytes, hidden lines
  EXPECT_EQ(to[Machine::kPagePixels - 1], 4);
  EXPECT_EQ(to[Machine::kPagePixels - 17], 0);
  m().latch_copy(1, 0, Machine::kPageBytes, 10);
  m().latch_copy(1, 0, 100, -10);
  m().latch_copy(1, 0, INT32_MAX - 2, INT32_MAX);
  EXPECT_EQ(to[100 * 8], 0);
}

// ---- bars, rectangles, lines --------------------------------------------

TEST_F(Graphics, BarTakesCornersInAnyOrderInclusiveAndClipped) {
  struct Corners {
    int x1, y1, x2, y2;
  };
  for (Corners c : {Corners{630, -10, 650, 5}, Corners{650, 5, 630, -10}, Corners{630, 5, 650, -10},
                    Corners{650, -10, 630, 5}}) {
    fill_page(1, 0);
    m().set_fill_style(1, 9);
    m().bar(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(at(630, 0), 9);
    EXPECT_EQ(at(639, 5), 9);
    EXPECT_EQ(at(629, 0), 0);
    EXPECT_EQ(at(639, 6), 0);
    EXPECT_EQ(count(9), 10 * 6);
  }
  fill_page(1, 0);
  m().bar(-50, 100, -1, 200);
  m().bar(100, 350, 200, 400);
  EXPECT_EQ(count(0), W * H);
  EXPECT_EQ(m().page_data(1)[H * W], 0);  // the hidden lines stay untouched
}

TEST_F(Graphics, RectangleIsAOnePixelOutlineInTheDrawingColour) {
  m().set_color(14);
  m().rectangle(20, 15, 10, 10);
  for (int x = 10; x <= 20; ++x) {
    EXPECT_EQ(at(x, 10), 14) << x;
    EXPECT_EQ(at(x, 15), 14) << x;
  }
  for (int y = 10; y <= 15; ++y) {
    EXPECT_EQ(at(10, y), 14) << y;
    EXPECT_EQ(at(20, y), 14) << y;
  }
  EXPECT_EQ(count(14), 2 * 11 + 2 * 4);
}

TEST_F(Graphics, LinesIncludeBothEndsAndFollowTheTrueLine) {
  struct Segment {
    int x1, y1, x2, y2;
  };
  for (Segment s :
       {Segment{100, 100, 110, 104}, Segment{110, 104, 100, 100}, Segment{200, 50, 203, 80},
        Segment{300, 300, 250, 290}, Segment{5, 5, 5, 5}, Segment{400, 20, 400, 9}}) {
    fill_page(1, 0);
    m().set_color(7);
    m().line(s.x1, s.y1, s.x2, s.y2);
    const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
    EXPECT_EQ(at(s.x1, s.y1), 7);
    EXPECT_EQ(at(s.x2, s.y2), 7);
    // One pixel per step of the longer axis, each within half a pixel of the line.
    EXPECT_EQ(count(7), std::max(dx, dy) + 1);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (at(x, y) != 7) continue;
        const double len2 = double(dx) * dx + double(dy) * dy;
        const double cross = double(x - s.x1) * (s.y2 - s.y1) - double(y - s.y1) * (s.x2 - s.x1);
        const double off = len2 == 0 ? 0 : std::abs(cross) / std::max(dx, dy);
        EXPECT_LE(off, 0.5 + 1e-9) << x << "," << y;
      }
  }
}

TEST_F(Graphics, ClippedLinesKeepThePixelsOfTheWholeLine) {
  // The staves run to x 640, which lies outside.
  m().set_color(5);
  m().line(0, 82, 640, 82);
  EXPECT_EQ(at(0, 82), 5);
  EXPECT_EQ(at(639, 82), 5);
  EXPECT_EQ(count(5), W);
  // A line entering from the left shows the same pixels as the same line
  // drawn whole further right.
  fill_page(1, 0);
  m().line(-37, 10, 60, 41);
  std::vector<uint8_t> clipped(m().page_data(1), m().page_data(1) + W * H);
  fill_page(1, 0);
  m().line(-37 + 100, 10, 60 + 100, 41);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x <= 60; ++x)
      ASSERT_EQ(clipped[size_t(y) * W + size_t(x)], at(x + 100, y)) << x;
  // Lines far outside cost nothing and draw only what is on the screen.
  fill_page(1, 0);
  m().line(-1000000, -1000000, 1000000, 1000000);
  EXPECT_EQ(count(5), H);
  EXPECT_EQ(at(349, 349), 5);
  fill_page(1, 0);
  m().line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(count(5), H);
  EXPECT_EQ(at(0, 0), 5);
  fill_page(1, 0);
  m().line(-5, -5, -5, 1000000000);
  m().line(0, 400, 639, 400);
  EXPECT_EQ(count(5), 0);
}

// ---- fill patterns --------------------------------------------------------

TEST_F(Graphics, FillPatternsAlignToTheScreenNotToTheBar) {
  struct Case {
    int pattern;
    uint8_t rows[8];
  };
  for (Case c : {Case{2, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
                 Case{6, {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B}},
                 Case{0, {0, 0, 0, 0, 0, 0, 0, 0}}}) {
    fill_page(1, 8);
    m().set_fill_style(c.pattern, 11);
    m().bar(3, 5, 50, 29);
    for (int y = 5; y <= 29; ++y)
      for (int x = 3; x <= 50; ++x) {
        const bool set = (c.rows[y % 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(at(x, y), set ? 11 : 0) << "pattern " << c.pattern << " at " << x << "," << y;
      }
    EXPECT_EQ(at(2, 5), 8);
    EXPECT_EQ(at(51, 29), 8);
  }
}

TEST_F(Graphics, LineFillOfTheWholeScreenAlternatesPairsOfRows) {
  m().set_fill_style(2, 1);
  m().bar(0, 0, W - 1, H - 1);
  for (int y = 0; y < H; ++y) EXPECT_EQ(at(y % W, y), y % 4 < 2 ? 1 : 0) << y;
}

TEST_F(Graphics, UnknownFillPatternKeepsTheStyle) {
  m().set_fill_style(1, 4);
  m().set_fill_style(12, 9);
  m().set_fill_style(-1, 9);
  m().bar(0, 0, 0, 0);
  EXPECT_EQ(at(0, 0), 4);
}

// ---- filled polygon -------------------------------------------------------

TEST_F(Graphics, PolygonFillsItsInsideAndDrawsItsOutline) {
  m().set_fill_style(1, 4);
  m().set_color(2);
  const Point square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  m().fill_poly(4, square);
  EXPECT_EQ(at(15, 15), 4);
  EXPECT_EQ(at(11, 11), 4);
  EXPECT_EQ(at(19, 19), 4);
  for (int i = 10; i <= 20; ++i) {
    EXPECT_EQ(at(i, 10), 2);
    EXPECT_EQ(at(i, 20), 2);
    EXPECT_EQ(at(10, i), 2);
    EXPECT_EQ(at(20, i), 2);
  }
  EXPECT_EQ(count(4), 9 * 9);
  EXPECT_EQ(count(2), 40);
}

TEST_F(Graphics, PolygonFillIsEvenOdd) {
  m().set_fill_style(1, 4);
  m().set_color(2);
  // A U shape: the notch between the arms stays empty.
  const Point u[] = {{100, 100}, {130, 100}, {130, 140}, {160, 140},
                     {160, 100}, {190, 100}, {190, 180}, {100, 180}};
  m().fill_poly(8, u);
  EXPECT_EQ(at(115, 120), 4);
  EXPECT_EQ(at(175, 120), 4);
  EXPECT_EQ(at(145, 160), 4);
  EXPECT_EQ(at(145, 120), 0);
  // A five-pointed star drawn in one stroke: its centre is covered twice.
  const Point star[] = {{300, 100}, {330, 190}, {250, 135}, {350, 135}, {270, 190}};
  m().fill_poly(5, star);
  EXPECT_EQ(at(300, 150), 0);
  EXPECT_EQ(at(300, 115), 4);  // the top point
  EXPECT_EQ(at(260, 135), 2);  // on the outline
}

TEST_F(Graphics, PolygonPartlyOffTheScreenIsClipped) {
  m().set_fill_style(1, 4);
  m().set_color(2);
  const Point big[] = {{-100, -100}, {700, -100}, {700, 400}, {-100, 400}};
  m().fill_poly(4, big);
  EXPECT_EQ(count(4), W * H);
  EXPECT_EQ(m().page_data(1)[H * W], 0);
}

// ---- flood fill -------------------------------------------------------------

TEST_F(Graphics, FloodFillStopsAtTheBorderColourOnly) {
  m().set_color(12);
  m().rectangle(100, 100, 200, 150);
  m().set_color(3);
  m().line(110, 120, 190, 120);  // not the border: filled over
  m().set_fill_style(1, 14);
  m().flood_fill(150, 110, 12);
  EXPECT_EQ(at(101, 101), 14);
  EXPECT_EQ(at(150, 120), 14);
  EXPECT_EQ(at(199, 149), 14);
  EXPECT_EQ(count(14), 99 * 49);
  EXPECT_EQ(at(100, 100), 12);
  EXPECT_EQ(at(99, 100), 0);
  EXPECT_EQ(at(201, 151), 0);
  // From outside it fills everything around the shape up to the screen edges.
  m().set_fill_style(1, 9);
  m().flood_fill(0, 0, 12);
  EXPECT_EQ(count(9), W * H - 99 * 49 - (2 * 101 + 2 * 49));
  EXPECT_EQ(m().page_data(1)[H * W], 0);
}

TEST_F(Graphics, FloodFillSeededOnTheBorderChangesNothing) {
  m().set_color(12);
  m().rectangle(100, 100, 200, 150);
  const std::vector<uint8_t> before(m().page_data(1), m().page_data(1) + Machine::kPagePixels);
  m().set_fill_style(1, 14);
  m().flood_fill(100, 120, 12);
  m().flood_fill(-1, 120, 12);
  m().flood_fill(120, 350, 12);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), m().page_data(1)));
}

TEST_F(Graphics, FloodFillIsFourConnectedSoDiagonalBordersHold) {
  m().set_color(12);
  const Point diamond[] = {{300, 100}, {360, 160}, {300, 220}, {240, 160}};
  for (int i = 0; i < 4; ++i)
    m().line(diamond[i].x, diamond[i].y, diamond[(i + 1) % 4].x, diamond[(i + 1) % 4].y);
  m().set_fill_style(1, 14);
  m().flood_fill(300, 160, 12);
  EXPECT_EQ(at(300, 160), 14);
  EXPECT_EQ(at(300, 99), 0);
  EXPECT_EQ(at(361, 160), 0);
  EXPECT_EQ(at(0, 0), 0);
}

TEST_F(Graphics, PatternedFloodFillTerminatesAndFollowsThePattern) {
  m().set_color(12);
  m().rectangle(100, 100, 200, 150);
  // The fill colour is the border colour: filled pixels must not stop or
  // restart the fill.
  m().set_fill_style(2, 12);
  m().flood_fill(150, 125, 12);
  for (int y = 101; y <= 149; ++y)
    for (int x = 101; x <= 199; ++x) ASSERT_EQ(at(x, y), y % 4 < 2 ? 12 : 0) << x << "," << y;
  EXPECT_EQ(at(99, 125), 0);
  EXPECT_EQ(at(150, 151), 0);
}

// A plain breadth-first fill to compare the library's against.
std::vector<uint8_t> ReferenceFill(std::vector<uint8_t> page, int sx, int sy, uint8_t border,
                                   uint8_t colour) {
  std::vector<bool> seen(size_t(W) * H);
  std::vector<int> queue{sy * W + sx};
  seen[size_t(queue[0])] = true;
  for (size_t head = 0; head < queue.size(); ++head) {
    const int x = queue[head] % W, y = queue[head] / W;
    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (auto& n : next) {
      if (n[0] < 0 || n[0] >= W || n[1] < 0 || n[1] >= H) continue;
      const int i = n[1] * W + n[0];
      if (seen[size_t(i)] || page[size_t(i)] == border) continue;
      seen[size_t(i)] = true;
      queue.push_back(i);
    }
  }
  for (int i : queue) page[size_t(i)] = colour;
  return page;
}

TEST_F(Graphics, FloodFillOfTangledAreasMatchesABreadthFirstFill) {
  // Noise just above the percolation threshold: one huge ragged area with
  // countless dead ends. And a ladder of open rows joined by rungs in every
  // other column, which leaves hundreds of seeds behind on every open row: far
  // more than a fixed seed stack holds.
  auto noise = [](int x, int y) -> int {
    uint32_t v = uint32_t(y * W + x) * 2654435761u;
    v ^= v >> 15;
    v *= 2246822519u;
    v ^= v >> 13;
    return v % 100 < 38 ? 12 : int(1 + v % 5);
  };
  auto ladder = [](int x, int y) { return y % 2 == 1 && x % 2 == 1 ? 12 : (x + y) % 3; };
  for (auto draw : {+noise, +ladder}) {
    uint8_t* page = m().page_data(1);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) page[y * W + x] = uint8_t(draw(x, y));
    page[176 * W + 320] = 3;
    const std::vector<uint8_t> want =
        ReferenceFill(std::vector<uint8_t>(page, page + W * H), 320, 176, 12, 14);
    m().set_fill_style(1, 14);
    m().flood_fill(320, 176, 12);
    int filled = 0;
    for (int i = 0; i < W * H; ++i) {
      ASSERT_EQ(page[i], want[size_t(i)]) << "at " << i % W << "," << i / W;
      filled += page[i] == 14;
    }
    EXPECT_GT(filled, W * H / 4);  // the seed was in the big area
  }
}

// ---- images -------------------------------------------------------------------

TEST_F(Graphics, PutImageCopiesOrsOrXorsItsColourBits) {
  const uint8_t pixels[6] = {1, 2, 3, 4, 5, 15};
  const ImageView image{3, 2, pixels};
  struct Case {
    PutMode mode;
    int (*combine)(int under, int image);
  };
  for (Case c : {Case{PutMode::Copy, [](int, int v) { return v; }},
                 Case{PutMode::Or, [](int u, int v) { return u | v; }},
                 Case{PutMode::Xor, [](int u, int v) { return u ^ v; }}}) {
    fill_page(1, 6);
    m().put_image(40, 30, image, c.mode);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(at(40 + i % 3, 30 + i / 3), c.combine(6, pixels[i])) << int(c.mode) << " " << i;
    EXPECT_EQ(at(43, 30), 6);
    EXPECT_EQ(at(40, 32), 6);
  }
}

TEST_F(Graphics, PutImageIsClippedAtEveryEdge) {
  const uint8_t pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const ImageView image{3, 3, pixels};
  m().put_image(-1, -2, image, PutMode::Copy);
  EXPECT_EQ(at(0, 0), 8);
  EXPECT_EQ(at(1, 0), 9);
  EXPECT_EQ(count(0), W * H - 2);
  fill_page(1, 0);
  m().put_image(638, 348, image, PutMode::Copy);
  EXPECT_EQ(at(638, 348), 1);
  EXPECT_EQ(at(639, 349), 5);
  EXPECT_EQ(count(0), W * H - 4);
  for (int i = H * W; i < Machine::kPagePixels; ++i) ASSERT_EQ(m().page_data(1)[i], 0);
  m().put_image(640, 0, image, PutMode::Copy);
  m().put_image(0, -3, image, PutMode::Copy);
  EXPECT_EQ(count(0), W * H - 4);
}

TEST_F(Graphics, SavedImageRestoresTheRectangleWhereItWasTaken) {
  m().set_color(13);
  m().line(20, 40, 30, 50);
  SavedImage saved;
  m().get_image(30, 50, 20, 40, saved);  // corners in either order
  EXPECT_EQ(saved.width, 11);
  EXPECT_EQ(saved.height, 11);
  const std::vector<uint8_t> before(m().page_data(1), m().page_data(1) + W * H);
  m().set_fill_style(1, 2);
  m().bar(15, 35, 35, 55);
  m().put_image(20, 40, saved, PutMode::Copy);
  for (int y = 40; y <= 50; ++y)
    for (int x = 20; x <= 30; ++x) ASSERT_EQ(at(x, y), before[size_t(y) * W + size_t(x)]);
  EXPECT_EQ(at(19, 40), 2);
}

TEST_F(Graphics, GetImageNeverOverflowsItsStore) {
  fill_page(1, 7);
  SavedImage saved;
  m().get_image(0, 0, W - 1, H - 1, saved);  // 640 x 350 does not fit
  EXPECT_EQ(saved.width, W);
  EXPECT_EQ(saved.height, SavedImage::kCapacity / W);
  EXPECT_EQ(saved.pixels[SavedImage::kCapacity - 1], 7);
  m().get_image(-1000000, 0, 1000000, 0, saved);
  EXPECT_LE(int(saved.width) * saved.height, SavedImage::kCapacity);
  // Off the screen the image reads colour 0 and keeps its size.
  m().get_image(-2, -2, 1, 1, saved);
  ASSERT_EQ(saved.width, 4);
  ASSERT_EQ(saved.height, 4);
  EXPECT_EQ(saved.pixels[0], 0);
  EXPECT_EQ(saved.pixels[2 * 4 + 1], 0);
  EXPECT_EQ(saved.pixels[2 * 4 + 2], 7);
  EXPECT_EQ(saved.pixels[3 * 4 + 3], 7);
  // A size set by hand beyond the store is held to it when put.
  saved.width = 4000;
  saved.height = 4000;
  m().put_image(0, 0, saved, PutMode::Copy);
}

// ---- graphics text --------------------------------------------------------------

TEST_F(Graphics, TextSetsOnlyGlyphPixelsInTheDrawingColour) {
  fill_page(1, 3);
  m().set_color(14);
  m().out_text_xy(100, 50, "A0");
  for (int k = 0; k < 2; ++k) {
    const uint8_t* glyph = kFont8x8[uint8_t("A0"[k])];
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        const bool set = glyph[row] & (0x80 >> bit);
        ASSERT_EQ(at(100 + 8 * k + bit, 50 + row), set ? 14 : 3) << k << " " << row << " " << bit;
      }
  }
  EXPECT_EQ(count(14) + count(3), W * H);
}

TEST_F(Graphics, TextIsClippedWithoutWrapping) {
  m().set_color(15);
  m().out_text_xy(636, 345, "HH");  // 'H' has set pixels in its left and right columns
  m().out_text_xy(-4, -4, "H");
  EXPECT_EQ(at(636, 345), 15);
  EXPECT_EQ(at(1, 0), 15);  // the right stroke of the H begun at x -4
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (at(x, y) == 0) continue;
      const bool lower_right = x >= 636 && y >= 345;
      const bool upper_left = x < 4 && y < 4;
      ASSERT_TRUE(lower_right || upper_left) << x << "," << y;
    }
  for (int i = H * W; i < Machine::kPagePixels; ++i) ASSERT_EQ(m().page_data(1)[i], 0);
}

// ---- a whole picture ----------------------------------------------------------------

TEST_F(Graphics, TitleLikePictureComposesToTheExpectedPixels) {
  // Background in line fill, a solid polygon, an outline flood-filled, text;
  // then the frame through a split with page 0 below.
  m().set_fill_style(2, 1);
  m().bar(0, 0, W - 1, H - 1);
  m().set_fill_style(1, 2);
  m().set_color(2);
  const Point triangle[] = {{320, 20}, {420, 160}, {220, 160}};
  m().fill_poly(3, triangle);
  m().set_color(12);
  m().rectangle(280, 200, 360, 240);
  m().set_fill_style(1, 14);
  m().flood_fill(320, 220, 12);
  m().set_color(15);
  m().out_text_xy(8, 330, "\xDB");  // a full block
  m().set_active_page(0);
  m().set_fill_style(1, 9);
  m().bar(0, 0, W - 1, H - 1);
  m().set_line_compare(300);
  const std::vector<uint8_t> f = frame();
  auto shown = [&](int x, int y) { return int(f[size_t(y) * W + size_t(x)]); };
  EXPECT_EQ(shown(5, 0), 1);      // line fill, first pair of rows
  EXPECT_EQ(shown(5, 2), 0);      // second pair
  EXPECT_EQ(shown(320, 100), 2);  // polygon inside
  EXPECT_EQ(shown(320, 20), 2);   // its apex, on the outline
  EXPECT_EQ(shown(420, 162), 0);  // background below the polygon (row 162 is clear)
  EXPECT_EQ(shown(320, 220), 14);
  EXPECT_EQ(shown(280, 200), 12);
  EXPECT_EQ(shown(281, 201), 14);
  EXPECT_EQ(shown(300, 300), 1);  // the split line itself is still page 1 (row 300 set)
  EXPECT_EQ(shown(10, 333), 9);   // below the split: page 0, not the text
}

// ---- the font ---------------------------------------------------------------------------

// The rows of glyph `code` as drawn in the font source.
bool SourceGlyph(int code, uint8_t (&rows)[8]) {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/data/font8x8.txt");
  std::string line;
  const std::string header = "code " + std::to_string(code);
  while (std::getline(in, line)) {
    if (line.compare(0, header.size(), header) != 0) continue;
    if (line.size() > header.size() && line[header.size()] != ' ') continue;
    for (int r = 0; r < 8; ++r) {
      if (!std::getline(in, line) || line.size() != 8) return false;
      rows[r] = 0;
      for (int b = 0; b < 8; ++b)
        if (line[size_t(b)] == '#') rows[r] |= uint8_t(0x80 >> b);
    }
    return true;
  }
  return false;
}

TEST(Font, TableMatchesTheDrawnSource) {
  for (int code :
       {0, int('A'), int('0'), int('g'), 0x8F /* capital PE */, 0xEF /* small ya */, 3}) {
    uint8_t rows[8];
    ASSERT_TRUE(SourceGlyph(code, rows)) << code;
    for (int r = 0; r < 8; ++r) EXPECT_EQ(kFont8x8[code][r], rows[r]) << code << " row " << r;
  }
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kFont8x8[0][r], 0);
}

TEST(Font, CyrillicLettersAreTheirOwnShapes) {
  auto same = [](int a, int b) { return std::equal(kFont8x8[a], kFont8x8[a] + 8, kFont8x8[b]); };
  EXPECT_FALSE(same(0x9F, 'R'));  // YA is not R
  EXPECT_FALSE(same(0x88, 'N'));  // I is not N
  EXPECT_FALSE(same(0x81, 'B'));  // BE is not B
  EXPECT_FALSE(same(0xA8, 'n'));  // small i is not n
  EXPECT_TRUE(same(0x80, 'A'));   // capital A looks like the Latin A
  // No two capital or small letters share a drawing.
  for (int a = 128; a < 176; ++a)
    for (int b = a + 1; b < 176; ++b) EXPECT_FALSE(same(a, b)) << a << " and " << b;
  // Every letter of both cases is drawn.
  for (int code = 128; code < 240; ++code) {
    if (code >= 176 && code < 224) continue;
    EXPECT_FALSE(same(code, 0)) << code;
  }
}

// A line-drawing glyph meets its neighbours: each edge is clear, a single line
// (pixel 3) or a double line (pixels 2 and 4).
TEST(Font, LineDrawingGlyphsJoinAtTheirEdges) {
  auto edge = [](int code, int side) {
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      const uint8_t* g = kFont8x8[code];
      const bool set = side == 0   ? (g[0] >> (7 - i)) & 1  // top
                       : side == 1 ? (g[7] >> (7 - i)) & 1  // bottom
                       : side == 2 ? (g[i] >> 7) & 1        // left
                                   : g[i] & 1;              // right
      if (set) bits |= uint8_t(0x80 >> i);
    }
    return bits == 0 ? 0 : bits == 0x10 ? 1 : bits == 0x28 ? 2 : -1;
  };
  for (int code = 179; code <= 218; ++code)
    for (int side = 0; side < 4; ++side) EXPECT_NE(edge(code, side), -1) << code << " " << side;
  struct Case {
    int code, top, bottom, left, right;
  };
  for (Case c :
       {Case{179, 1, 1, 0, 0}, Case{196, 0, 0, 1, 1}, Case{197, 1, 1, 1, 1}, Case{186, 2, 2, 0, 0},
        Case{205, 0, 0, 2, 2}, Case{206, 2, 2, 2, 2}, Case{201, 0, 2, 0, 2}, Case{188, 2, 0, 2, 0},
        Case{181, 1, 1, 2, 0}, Case{199, 2, 2, 0, 1}, Case{209, 0, 1, 2, 2}, Case{215, 2, 2, 1, 1},
        Case{218, 0, 1, 0, 1}, Case{217, 1, 0, 1, 0}}) {
    EXPECT_EQ(edge(c.code, 0), c.top) << c.code;
    EXPECT_EQ(edge(c.code, 1), c.bottom) << c.code;
    EXPECT_EQ(edge(c.code, 2), c.left) << c.code;
    EXPECT_EQ(edge(c.code, 3), c.right) << c.code;
  }
  // The double cross keeps its inner channels open.
  EXPECT_EQ(kFont8x8[206][3], 0);
  EXPECT_EQ(kFont8x8[219][0], 0xFF);
  EXPECT_EQ(kFont8x8[223][7], 0);
}

}  // namespace
}  // namespace qx
