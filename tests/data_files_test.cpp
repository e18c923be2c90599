// SPDX-License-Identifier: MIT
// The data files beside the program, as the build made them from their
// readable sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/block_file.h"
#include "files/help_file.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The help text's lines after the header line; each ends with CR LF.
std::vector<std::string> TextLines(const Bytes& file) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 50; i < file.size(); ++i) {
    if (file[i] == 0x0D) {
      lines.push_back(line);
      line.clear();
      ++i;  // the LF
    } else {
      line += char(file[i]);
    }
  }
  EXPECT_TRUE(line.empty()) << "text after the last line end";
  return lines;
}

TEST(HelpFile, HeaderAndPagesFitTheViewer) {
  const Bytes file = ReadBytes(std::string(QX_DATA_DIR) + "/qvx.hlp");
  ASSERT_GT(file.size(), 50u);
  for (size_t i = 0; i < 48; ++i) EXPECT_LE(file[i], 3) << "header byte " << i;
  EXPECT_EQ(file[48], 0x0D);
  EXPECT_EQ(file[49], 0x0A);
  for (size_t i = 0; i < file.size(); ++i) {
    EXPECT_NE(file[i], 0x1A) << i;
    if (file[i] == 0x0D) {
      EXPECT_TRUE(i + 1 < file.size() && file[i + 1] == 0x0A) << i;
    }
    if (file[i] == 0xFF) {
      EXPECT_EQ(file[i - 1], 0x0A) << "marker inside a line at " << i;
    }
  }
  // Pages between marker lines; the file ends with one.
  std::vector<std::vector<std::string>> pages;
  for (const std::string& line : TextLines(file)) {
    const bool marker = !line.empty() && uint8_t(line[0]) == 0xFF;
    if (marker) {
      pages.emplace_back();
      continue;
    }
    ASSERT_FALSE(pages.empty()) << "text before the first marker";
    pages.back().push_back(line);
  }
  ASSERT_FALSE(pages.empty());
  EXPECT_TRUE(pages.back().empty()) << "the file ends with a marker line";
  pages.pop_back();
  ASSERT_GE(pages.size(), 20u);
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_GE(pages[p].size(), 1u);
    EXPECT_LE(pages[p].size(), size_t(kHelpPageLines));
    for (const std::string& line : pages[p]) EXPECT_LE(line.size(), size_t(kHelpLineColumns));
  }
  // The pages the screens ask for say what their keys do.
  for (int page : {4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 20})
    EXPECT_GE(pages[size_t(page - 1)].size(), 3u) << "page " << page;
}

TEST(HelpFile, PaletteKeepsTheHelpPanelReadable) {
  const Bytes file = ReadBytes(std::string(QX_DATA_DIR) + "/qvx.hlp");
  ASSERT_GE(file.size(), 48u);
  auto entry = [&](int i) { return Bytes(file.begin() + 3 * i, file.begin() + 3 * i + 3); };
  EXPECT_NE(entry(1), entry(14));  // page text on the panel
  EXPECT_NE(entry(1), entry(3));   // "Press any key ..."
  EXPECT_NE(entry(1), entry(10));  // the message line
  EXPECT_NE(entry(1), entry(13));
}

TEST(BlockFileData, GaudeamusIsAWholeFiveVoiceBlock) {
  const Bytes file = ReadBytes(std::string(QX_DATA_DIR) + "/gaudeamu.snd");
  ASSERT_EQ(file.size(), kBlockFileSize);
  EXPECT_EQ(CheckBlockFile(file.data(), file.size()), BlockFileCheck::Good);
  auto cell = [&](int row, int column) { return file[size_t(1 + 24 * (row - 1) + column - 1)]; };
  // Every Accord is in use, so a trace of the Block ends in its last column,
  // and all five Voices sound throughout.
  for (int k = 1; k <= 24; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(cell(6, k), 0);
    for (int v = 1; v <= 5; ++v) EXPECT_NE(cell(v, k), 0) << "Voice " << v;
    for (int v = 1; v < 5; ++v) EXPECT_GE(cell(v, k), cell(v + 1, k)) << "Voice " << v;
  }
  // A bar of chords takes columns 1 to 4, which each round of the demo
  // writes over before it traces the Block; the song begins in column 5.
  // "Gau-de-a-mus i-gi-tur, ju-ve-nes dum su-mus": the melody in G (D4 is
  // 30, G4 35, B4 39, D5 42), its dotted rhythm, and both phrase endings:
  // on the third, then down to the keynote in two half notes; then the
  // first phrase again, as the song repeats it.
  const Bytes melody{30, 30, 35, 35, 37, 37, 39, 39, 40, 42, 39, 37, 35};
  const Bytes rhythm{5, 8, 6, 6, 5, 8, 4, 5, 8, 6, 6, 4, 4};
  constexpr int kSongStart = 5;
  for (int n = 0; n < 20; ++n) {
    const size_t i = size_t(n) % melody.size();
    EXPECT_EQ(cell(1, kSongStart + n), melody[i]) << "melody note " << n + 1;
    EXPECT_EQ(cell(6, kSongStart + n), rhythm[i]) << "duration of note " << n + 1;
  }
}

}  // namespace
}  // namespace qx::test
