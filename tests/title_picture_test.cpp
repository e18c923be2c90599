// SPDX-License-Identifier: MIT
#include "screen/title_picture.h"

#include <gtest/gtest.h>

#include "screen/title_data.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

TEST(RunLengthStream, ZeroBytesAddTwoHundredFiftyFive) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t length;
    int32_t last_index;
  } cases[] = {
      {{255}, 255, 0}, {{0, 1}, 256, 1}, {{0, 255}, 510, 1}, {{0, 0, 3}, 513, 2}, {{7}, 7, 0}};
  for (const Case& c : cases) {
    int32_t i = 0;
    EXPECT_EQ(DecodeRunLength(c.bytes.data(), int32_t(c.bytes.size()), i), c.length);
    EXPECT_EQ(i, c.last_index);
  }
}

TEST(RunLengthStream, SkipEndingAtTheLineEndContinuesOnTheNextLine) {
  test::ProgramRig h(test::RigStart::OnScreen);
  // draw 10 at (630, 5), skip 0 more to x 640 (= 0 of line 6) plus 2, draw 3
  const uint8_t stream[] = {10, 2, 3, 1};
  TitleLayer layer{0, 12, 3};
  DrawRunLengthLayer(h.q(), stream, 4, layer, 5 * 640 + 630);
  for (int x = 630; x < 640; ++x) EXPECT_EQ(h.pixel(1, x, 5), 12) << x;
  EXPECT_EQ(h.pixel(1, 0, 6), 0);
  EXPECT_EQ(h.pixel(1, 1, 6), 0);
  for (int x = 2; x < 5; ++x) EXPECT_EQ(h.pixel(1, x, 6), 12) << x;
  EXPECT_EQ(h.pixel(1, 5, 6), 0);
}

TEST(RunLengthStream, SkipsCarryAcrossLineEndsExactly) {
  struct Case {
    std::vector<uint8_t> bytes;  // draw, skip, draw, closing skip
    int32_t start;
    int x, y;  // where the second draw begins
  } cases[] = {
      {{10, 10, 3, 1}, 5 * 640 + 620, 0, 6},         // the skip ends exactly at x 640
      {{10, 0, 0, 140, 3, 1}, 5 * 640 + 620, 0, 7},  // 650 reaches the end of the next line
      {{4, 0, 0, 130, 3, 1}, 5 * 640 + 636, 0, 7},   // a whole line after a draw to the edge
  };
  for (const Case& c : cases) {
    test::ProgramRig h(test::RigStart::OnScreen);
    TitleLayer layer{0, 12, int32_t(c.bytes.size()) - 1};
    DrawRunLengthLayer(h.q(), c.bytes.data(), int32_t(c.bytes.size()), layer, c.start);
    int inked = 0;
    for (int i = 0; i < 640 * 350; ++i) inked += h.m().page_data(1)[i] != 0;
    EXPECT_EQ(inked, c.bytes[0] + 3) << c.start;
    for (int x = c.x; x < c.x + 3; ++x) EXPECT_EQ(h.pixel(1, x, c.y), 12) << x << "," << c.y;
  }
}

TEST(TitleData, LayersChainAndFitTheBudget) {
  EXPECT_LT(TitleStreamLength, 12 * 1024);
  const uint8_t colours[kTitleLayers] = {11, 5, 15, 12};
  for (int l = 0; l < kTitleLayers; ++l) {
    EXPECT_EQ(TitleLayers[l].colour, colours[l]);
    int32_t next = l + 1 < kTitleLayers ? TitleLayers[l + 1].first : TitleStreamLength - 1;
    EXPECT_EQ(TitleLayers[l].first + TitleLayers[l].count, next) << l;
    EXPECT_NE(TitleStream[next], 0) << "the byte shared with the next layer is one skip run";
  }
}

TEST(TitlePicture, ShowsBackgroundBurstLayersAndFilledLettering) {
  test::ProgramRig h(test::RigStart::OnScreen);
  DrawTitlePicture(h.q());
  // the line pattern: two lines of colour 1, two of colour 0, in the corners
  EXPECT_EQ(h.pixel(1, 0, 0), 1);
  EXPECT_EQ(h.pixel(1, 0, 1), 1);
  EXPECT_EQ(h.pixel(1, 0, 2), 0);
  EXPECT_EQ(h.pixel(1, 639, 347), 0);
  EXPECT_EQ(h.pixel(1, 639, 349), 1);
  int count[16] = {};
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) ++count[h.pixel(1, x, y)];
  for (int colour : {1, 2, 11, 5, 15, 12, 14}) EXPECT_GT(count[colour], 300) << colour;
  // every seed was filled, and the lettering outline held the fill
  for (const Point& seed : TitleSeeds) EXPECT_EQ(h.pixel(1, seed.x, seed.y), 14);
  EXPECT_LT(count[14], 640 * 120);
}

// The run format cannot put a stretch at x 0 right after one that ended at
// x 639, so a band across the screen must not lose its left pixel row by row.
TEST(TitlePicture, RibbonKeepsAStraightLeftEdge) {
  test::ProgramRig h(test::RigStart::OnScreen);
  DrawTitlePicture(h.q());
  int ribbon_rows = 0;
  for (int y = 0; y < 350; ++y) {
    if (h.pixel(1, 1, y) != 5) continue;
    ++ribbon_rows;
    EXPECT_EQ(h.pixel(1, 0, y), 5) << "row " << y;
  }
  EXPECT_GT(ribbon_rows, 40);
}

TEST(TitlePicture, FloodFillFromTheOutlineChangesNothing) {
  test::ProgramRig h(test::RigStart::OnScreen);
  DrawTitlePicture(h.q());
  int32_t start = TitleLayerStart[3];
  int x = start % 640, y = start / 640;
  ASSERT_EQ(h.pixel(1, x, y), 12);
  std::vector<uint8_t> before(h.m().page_data(1), h.m().page_data(1) + 640 * 350);
  h.m().set_fill_style(1, 14);
  h.m().flood_fill(x, y, 12);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), h.m().page_data(1)));
}

}  // namespace
}  // namespace qx
