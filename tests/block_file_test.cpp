// SPDX-License-Identifier: MIT
// Loading a block file into the current Block: good, missing and bad files,
// the cues that mark each outcome, and what stays untouched.
#include "files/block_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Tones = std::vector<uint32_t>;

const Tones kSuccess{1000, 500, 0};
const Tones kClosing{2000, 1500, 0};

// A block file whose cell i (0..143) holds a value from its row's range.
Bytes GoodFile(size_t length = kBlockFileSize) {
  Bytes bytes(length, 0);
  bytes[0] = kBlockFileMarker;
  for (int i = 0; i < 144; ++i) bytes[size_t(1 + i)] = uint8_t(i < 120 ? 1 + i % 56 : 1 + i % 10);
  for (size_t i = kBlockFileSize; i < length; ++i) bytes[i] = 0xEE;  // never read
  return bytes;
}

Tones Warble() {
  Tones tones;
  for (int i = 1; i <= 100; ++i) tones.push_back(uint32_t(200 + i % 30));
  tones.push_back(0);
  return tones;
}

Tones Join(std::initializer_list<Tones> parts) {
  Tones out;
  for (const Tones& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Loader {
  TempDir dir;
  std::unique_ptr<ProgramRig> rig;
  uint8_t before[kBlocks][kRows][kColumns];

  Loader() {
    rig = std::make_unique<ProgramRig>(RigStart::OnScreen, RigOptions{.data_dir = dir.path});
    Quavex& q = rig->q();
    for (int b = 1; b <= kBlocks; ++b)
      for (int k = 1; k <= kColumns; ++k) {
        q.score.cell(b, 1, k) = uint8_t(b);
        q.score.cell(b, kDurationRow, k) = 6;
      }
    q.score.CurrentBlock = 7;
    q.score.CurrentColumn = 5;
    q.score.PitchCursor = 33;
    std::memcpy(before, q.score.Score, sizeof before);
  }
  Quavex& q() { return rig->q(); }
  void load(const std::string& keys) {
    rig->play_only(keys);
    LoadBlockFile(q());
  }
  bool block_unchanged(int b) const {
    return std::memcmp(before[b - 1], rig->q().score.Score[b - 1], sizeof before[0]) == 0;
  }
  bool others_unchanged() const {
    for (int b = 1; b <= kBlocks; ++b)
      if (b != 7 && !block_unchanged(b)) return false;
    return true;
  }
  void expect_state_kept() {
    EXPECT_TRUE(q().score.ScoreSaved);
    EXPECT_EQ(q().score.CurrentBlock, 7);
    EXPECT_EQ(q().score.CurrentColumn, 5);
    EXPECT_EQ(q().score.PitchCursor, 33);
    EXPECT_TRUE(others_unchanged());
    EXPECT_EQ(rig->log.messages.back().text, msg::kHelpLine);
  }
};

TEST(BlockFile, GoodFileReplacesTheCurrentBlock) {
  for (size_t length : {kBlockFileSize, size_t(300)}) {
    SCOPED_TRACE(length);
    Loader l;
    const Bytes file = GoodFile(length);
    l.dir.write("tune.snd", file);
    l.load("tune\r");
    EXPECT_EQ(std::memcmp(l.q().score.Score[6], file.data() + 1, 144), 0);
    EXPECT_EQ(l.rig->log.tones_without_clicks(), Join({kSuccess, kClosing}));
    EXPECT_EQ(l.rig->name(), "tune");
    l.expect_state_kept();
  }
}

TEST(BlockFile, ReadOnlyFileLoads) {
  Loader l;
  l.dir.write("fixed.snd", GoodFile());
  chmod((l.dir / "fixed.snd").c_str(), 0444);
  l.load("fixed\r");
  EXPECT_EQ(l.q().score.cell(7, 1, 1), 1);
  EXPECT_EQ(l.rig->log.tones_without_clicks(), Join({kSuccess, kClosing}));
}

// An empty name, or one ending in "\", names no DOS file: like an absent
// file, even where the host has a hidden ".snd" that such a name would reach.
TEST(BlockFile, MissingFileEmptiesTheCurrentBlock) {
  for (const char* keys : {"nothing\r", "\r", "music\\\r"}) {
    SCOPED_TRACE(keys);
    Loader l;
    l.dir.write(".snd", GoodFile());
    std::filesystem::create_directories(l.dir / "music");
    l.dir.write("music/.snd", GoodFile());
    l.load(keys);
    for (int r = 1; r <= kRows; ++r)
      for (int k = 1; k <= kColumns; ++k) EXPECT_EQ(l.q().score.cell(7, r, k), 0);
    EXPECT_EQ(l.rig->log.tones_without_clicks(), kClosing);
    EXPECT_TRUE(l.rig->log.messages_with(msg::kBadFileFormat).empty());
    EXPECT_TRUE(l.rig->log.files_opened().empty());
    l.expect_state_kept();
  }
}

// What the screen shows afterwards: the staves hold the loaded notes and
// nothing of the old Block, and the overview map marks the columns in use.
TEST(BlockFile, StavesAndOverviewMapShowTheLoadedBlock) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "three Accords loaded" : "no file");
    Loader l;
    Quavex& q = l.q();
    for (int k = 1; k <= kColumns; ++k) DrawAccord(q, k);  // the old Block
    DrawOverviewMap(q);
    Bytes file(kBlockFileSize, 0);
    file[0] = kBlockFileMarker;
    for (int k = 1; k <= 3; ++k) {
      file[size_t(k)] = 28;                // Voice 1 on C4
      file[size_t(120 + k)] = uint8_t(6);  // quarter notes
    }
    if (present) l.dir.write("part.snd", file);
    l.load("part\r");
    // Accord k draws within x 25k + 1 .. 25k + 35; notes are colour 2.
    int notes_in_first_three = 0, notes_beyond = 0;
    for (int y = 40; y <= 205; ++y)
      for (int x = 22; x < kScreenWidth; ++x)
        if (l.rig->pixel(1, x, y) == 2) ++(x <= 110 ? notes_in_first_three : notes_beyond);
    EXPECT_EQ(notes_in_first_three > 0, present);
    EXPECT_EQ(notes_beyond, 0);
    // Block 7's cell in the upper row: column i is the pixel column 155 + i.
    for (int i = 1; i <= kColumns; ++i)
      for (int y = 210; y <= 221; ++y)
        ASSERT_EQ(l.rig->pixel(1, 155 + i, y), present && i <= 3 ? 4 : 8) << i << "," << y;
  }
}

TEST(BlockFile, EscInTheNameEntryReadsNothing) {
  Loader l;
  l.dir.write("tune.snd", GoodFile());
  l.load("tune\x1b");
  EXPECT_TRUE(l.block_unchanged(7));
  EXPECT_TRUE(l.rig->log.files_opened().empty());
  EXPECT_EQ(l.rig->log.tones_without_clicks(), kClosing);
}

// Every file that is not a whole, well-formed Block is a bad format: the
// Block stays as it was and the name is asked again.
TEST(BlockFile, BadFilesLeaveTheBlockAndAskAgain) {
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes wrong_marker = GoodFile();
  wrong_marker[0] = 0x00;
  Bytes high_pitch = GoodFile();
  high_pitch[1 + 24 * 4 + 23] = 57;  // Voice 5, Accord 24
  Bytes long_duration = GoodFile();
  long_duration[1 + 24 * 5] = 11;
  Bytes short_file = GoodFile();
  short_file.resize(144);
  const Case cases[] = {
      {"wrong marker", wrong_marker}, {"empty", {}},
      {"marker only", {0xFF}},        {"one byte short", short_file},
      {"pitch above 56", high_pitch}, {"DurationCode above 10", long_duration},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Loader l;
    l.dir.write("bad.snd", c.file);
    l.load("bad\r\x1b");  // the entry comes again with the name; Esc leaves
    EXPECT_TRUE(l.block_unchanged(7));
    EXPECT_EQ(l.rig->log.messages_with(msg::kBadFileFormat).size(), 1u);
    EXPECT_EQ(l.rig->log.messages_with(msg::kFileNamePrompt).size(), 2u);
    EXPECT_EQ(l.rig->log.tones_without_clicks(), Join({Warble(), kClosing, kClosing}));
    EXPECT_EQ(l.rig->log.messages_with(msg::kHelpLine).size(), 2u);
    l.expect_state_kept();
  }
}

TEST(BlockFile, GoodFileAfterABadOneEndsWithTwoClosingCues) {
  Loader l;
  Bytes bad = GoodFile();
  bad[0] = 0;
  l.dir.write("bad.snd", bad);
  l.dir.write("good.snd", GoodFile());
  l.load("bad\rgood\r");
  EXPECT_EQ(l.q().score.cell(7, 1, 1), 1);
  EXPECT_EQ(l.rig->log.tones_without_clicks(), Join({Warble(), kSuccess, kClosing, kClosing}));
  EXPECT_EQ(l.rig->log.files_opened(), (std::vector<std::string>{"bad.snd", "good.snd"}));
}

TEST(BlockFile, UnsavedScoreLoadsOnlyAfterYes) {
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    Loader l;
    l.q().score.ScoreSaved = false;
    l.dir.write("tune.snd", GoodFile());
    l.load(std::string("tune\r") + answer);
    const bool yes = answer[0] == 'y';
    EXPECT_EQ(l.block_unchanged(7), !yes);
    EXPECT_FALSE(l.q().score.ScoreSaved);
    EXPECT_EQ(l.rig->log.messages_with(msg::kUnsavedQuestion).size(), 1u);
    const Tones warning{1000, 0};
    EXPECT_EQ(l.rig->log.tones_without_clicks(),
              yes ? Join({warning, kSuccess, kClosing}) : Join({warning, kClosing}));
  }
}

TEST(BlockFile, CheckNamesWhatIsWrong) {
  Bytes good = GoodFile();
  EXPECT_EQ(CheckBlockFile(good.data(), good.size()), BlockFileCheck::Good);
  EXPECT_EQ(CheckBlockFile(good.data(), 144), BlockFileCheck::TooShort);
  EXPECT_EQ(CheckBlockFile(nullptr, 0), BlockFileCheck::TooShort);
  good[0] = 0xFE;
  EXPECT_EQ(CheckBlockFile(good.data(), good.size()), BlockFileCheck::WrongMarker);
  good[0] = 0xFF;
  // The edges of the pitch rows and of the duration row.
  struct Edge {
    size_t at;
    uint8_t highest;
  };
  for (const Edge& edge : {Edge{1, 56}, Edge{120, 56}, Edge{121, 10}, Edge{144, 10}}) {
    Bytes cells = good;
    cells[edge.at] = uint8_t(edge.highest + 1);
    EXPECT_EQ(CheckBlockFile(cells.data(), cells.size()), BlockFileCheck::OutOfRange) << edge.at;
    cells[edge.at] = edge.highest;
    EXPECT_EQ(CheckBlockFile(cells.data(), cells.size()), BlockFileCheck::Good) << edge.at;
    cells[edge.at] = 0;
    EXPECT_EQ(CheckBlockFile(cells.data(), cells.size()), BlockFileCheck::Good) << edge.at;
  }
}

}  // namespace
}  // namespace qx::test
