// SPDX-License-Identifier: MIT
// The text writer's opaque cells and the message line's colours.
#include "screen/font_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/hosts/headless_host.h"
#include "screen/messages.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

constexpr int kPixelsPerPage = Machine::kPagePixels;

void FillPage(test::ProgramRig& h, int page, uint8_t colour) {
  std::memset(h.m().page_data(page), colour, kPixelsPerPage);
}

// Every pixel of the cell at (x, y) shows the glyph of c in exactly fg on bg.
::testing::AssertionResult CellShows(const test::ProgramRig& h, int page, int x, int y, uint8_t c,
                                     uint8_t fg, uint8_t bg) {
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) {
      const uint8_t want = (TextFont[c][r] & (0x80 >> b)) ? fg : bg;
      const uint8_t got = h.pixel(page, x + b, y + r);
      if (got != want)
        return ::testing::AssertionFailure()
               << "char " << int(c) << " at (" << x + b << ", " << y + r << "): " << int(got)
               << " instead of " << int(want);
    }
  return ::testing::AssertionSuccess();
}

TEST(WriteText, OpaqueCellsReplaceWhatEverTheCellsHeld) {
  // Whatever was under the cells (solid colours, a noisy mix), only the two
  // colours of the text remain, and only inside the cells.
  const uint8_t grounds[] = {0, 15, 6};
  for (uint8_t ground : grounds) {
    test::ProgramRig h(test::RigStart::OnScreen);
    uint8_t* page = h.m().page_data(1);
    for (int i = 0; i < kPixelsPerPage; ++i) page[i] = ground == 6 ? uint8_t(i * 7 % 16) : ground;
    std::vector<uint8_t> before(page, page + kPixelsPerPage);
    WriteText(h.q(), 5, 20, "Ag@", 3, 9);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(CellShows(h, 1, 32 + 8 * k, 20, uint8_t("Ag@"[k]), 3, 9)) << int(ground);
    int changed_outside = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = y >= 20 && y < 28 && x >= 32 && x < 56;
        const size_t at = size_t(y * kScreenWidth + x);
        if (!inside && page[at] != before[at]) ++changed_outside;
      }
    EXPECT_EQ(changed_outside, 0);
  }
}

TEST(WriteText, WritesOnlyIntoTheTextPage) {
  test::ProgramRig h(test::RigStart::OnScreen);
  FillPage(h, 0, 7);
  FillPage(h, 1, 7);
  h.q().screen.TextPage = 0;
  WriteText(h.q(), 1, 100, "X", 14, 1);
  EXPECT_TRUE(CellShows(h, 0, 0, 100, 'X', 14, 1));
  EXPECT_TRUE(CellShows(h, 1, 0, 100, 0, 7, 7));  // untouched
}

TEST(WriteText, EmptyTextDrawsNothingAndLongTextsAreCut) {
  test::ProgramRig h(test::RigStart::OnScreen);
  WriteText(h.q(), 1, 50, "", 15, 4);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(h.pixel(1, x, 50), 0);

  // 300 characters from column 1: 255 cells run on through the following
  // pixel rows like the linear memory they are written to; the rest is
  // dropped. The last byte written is cell 255's bottom row.
  const std::string text(300, 'M');
  WriteText(h.q(), 1, 40, text.c_str(), 12, 3);
  const uint8_t* page = h.m().page_data(1);
  const int last = 40 * 80 + 254 + 7 * 80;
  EXPECT_NE(page[last * 8 + 7], 0);
  for (int byte = last + 1; byte <= 40 * 80 + 299 + 7 * 80; ++byte)
    ASSERT_EQ(page[byte * 8], 0) << byte;
}

TEST(WriteText, NeverWritesPastTheEndOfThePage) {
  // Rows below the picture still lie in the page's memory (409.6 lines);
  // cells that would reach beyond it are cut, so page 1 is never touched
  // by a text on page 0, and page 1's text stays inside its own buffer.
  test::ProgramRig h(test::RigStart::OnScreen);
  FillPage(h, 1, 7);
  h.q().screen.TextPage = 0;
  const std::string text(255, 'W');
  WriteText(h.q(), 1, 405, text.c_str(), 15, 2);
  const uint8_t* page1 = h.m().page_data(1);
  for (int i = 0; i < kPixelsPerPage; ++i) ASSERT_EQ(page1[i], 7) << i;
  // The part inside page 0 was written: the first cell row of the last line.
  const uint8_t* page0 = h.m().page_data(0);
  EXPECT_NE(page0[405 * 640 + 5], 0);
  EXPECT_NE(page0[kPixelsPerPage - 1], 0);  // the page's last byte, x 376..383 of row 409

  h.q().screen.TextPage = 1;
  WriteText(h.q(), 48, 409, text.c_str(), 15, 2);  // from the page's very last byte
  EXPECT_NE(page1[kPixelsPerPage - 1], 7);
}

TEST(EmphasisSet, DigitsCapitalsBracketAndCyrillicCapitals) {
  const uint8_t members[] = {'0', '9', 'A', 'Z', '[', 128, 143, 159};
  const uint8_t others[] = {'a', 'z', ' ', '/', ':', '@', '\\', ']', '-', 127, 160, 224, 0};
  for (uint8_t c : members) EXPECT_TRUE(InEmphasisSet(c)) << int(c);
  for (uint8_t c : others) EXPECT_FALSE(InEmphasisSet(c)) << int(c);
}

TEST(ShowMessage, EmphasisAndHighlightColours) {
  test::ProgramRig h(test::RigStart::OnScreen);
  FillPage(h, 1, 5);
  const char* text = "Ab1 [x.Y";
  ShowMessage(h.q(), text, 2, 5);  // positions 2, 3, 4 highlighted
  struct Expect {
    uint8_t fg, bg;
  } expect[] = {{13, 1}, {13, 10}, {13, 10}, {13, 10}, {13, 1}, {10, 1}, {10, 1}, {13, 1}};
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(CellShows(h, 1, 8 * i, 1, uint8_t(text[i]), expect[i].fg, expect[i].bg)) << i;
  // The rest of rows 1..8 is blanked in colour 1; rows 0 and 9 stay.
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(h.pixel(1, x, 0), 5) << x;
    EXPECT_EQ(h.pixel(1, x, 9), 5) << x;
  }
  for (int y = 1; y <= 8; ++y)
    for (int x = 64; x < 640; ++x) ASSERT_EQ(h.pixel(1, x, y), 1) << x << "," << y;
}

TEST(ShowMessage, EmptyRangeWholeRangeAndEdgeLengths) {
  struct Case {
    std::string text;
    int from, to;
  } cases[] = {
      {"", 2, 1},
      {"ABC def", 2, 1},
      {"ABC def", 1, 8},
      {std::string(80, 'q'), 2, 1},
      {std::string(80, 'Q'), 1, 81},
  };
  for (const Case& c : cases) {
    test::ProgramRig h(test::RigStart::OnScreen);
    FillPage(h, 1, 5);
    ShowMessage(h.q(), c.text.c_str(), c.from, c.to);
    const int n = int(c.text.size());
    for (int i = 1; i <= n; ++i) {
      const uint8_t ch = uint8_t(c.text[size_t(i - 1)]);
      const bool lit = c.from <= i && i < c.to;
      const uint8_t fg = lit || InEmphasisSet(ch) ? 13 : 10;
      const uint8_t bg = lit ? 10 : 1;
      ASSERT_TRUE(CellShows(h, 1, 8 * (i - 1), 1, ch, fg, bg)) << c.text << " " << i;
    }
    for (int y = 1; y <= 8; ++y)
      for (int x = 8 * n; x < 640; ++x) ASSERT_EQ(h.pixel(1, x, y), 1) << c.text;
    // Nothing spills over into the next line.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(h.pixel(1, x, 9), 5) << c.text;
  }
}

TEST(ShowMessage, ReportsEveryCallToTheLog) {
  test::ProgramRig h(test::RigStart::OnScreen);
  Quavex& q = h.q();
  ShowMessage(q, msg::kHelpLine, 2, 1);
  ShowMessage(q, "", 2, 1);
  ShowMessage(q, msg::kF10Menu, 7, 13);
  ASSERT_EQ(h.log.messages.size(), 3u);
  EXPECT_EQ(h.log.messages[0].text, msg::kHelpLine);
  EXPECT_EQ(h.log.messages[1].text, "");
  EXPECT_EQ(h.log.messages[2].from, 7);
  EXPECT_EQ(h.log.messages[2].to, 13);
}

}  // namespace
}  // namespace qx
