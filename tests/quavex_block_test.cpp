// SPDX-License-Identifier: MIT
// quavex-block, as a user runs it: text to block and Score files and back
// byte for byte, one-line faults, and files that cannot be written left as
// they were, whatever stops the write.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "build_config.h"
#include "files/block_file.h"
#include "files/score_file.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

const std::string kTool = std::string(QX_BINARY_DIR) + "/quavex-block";

CommandRun Block(const std::string& arguments, const std::string& shell = "") {
  return RunCommand(shell + kTool + " " + arguments);
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// A Block with a column of every kind: notes of every note value and both
// ends of the range, sharps, a rest, an empty column between others, one
// that holds notes but no note value, and empty columns after the last.
std::vector<uint8_t> EveryKindOfColumn() {
  std::vector<uint8_t> file(kBlockFileSize, 0);
  file[0] = kBlockFileMarker;
  auto set = [&](int row, int column, int value) {
    file[size_t(1 + 24 * (row - 1) + (column - 1))] = uint8_t(value);
  };
  for (int d = 1; d <= 10; ++d) {
    set(6, d, d);
    set(1, d, 1 + 5 * d);
    set(5, d, d % 2 ? 0 : 56 - d);
  }
  set(1, 11, 1), set(2, 11, 56), set(6, 11, 4);  // both ends
  set(6, 12, 7);                                 // a rest: all five silent
  // column 13 empty; 14 in use; 15 holds notes without a note value
  set(3, 14, 2), set(6, 14, 10);
  set(2, 15, 30), set(4, 15, 31);
  set(1, 17, 40), set(6, 17, 2);  // the last column in use; 18..24 empty
  return file;
}

TEST(QuavexBlock, FilesTurnedIntoTextAndBackAreTheSameBytes) {
  const TempDir dir;
  std::vector<uint8_t> score(kScoreFileSize, 0);
  std::mt19937 random(7);
  for (int b = 0; b < 42; ++b) {
    score[size_t(b) * kBlockFileSize] = kBlockFileMarker;
    if (b % 5 == 3) continue;  // some Blocks empty
    for (int k = 0; k < 24; ++k) {
      if (random() % 4 == 0) continue;  // an empty column, mostly with nothing in it
      for (int v = 0; v < 5; ++v)
        score[size_t(b) * kBlockFileSize + 1 + size_t(v * 24 + k)] = uint8_t(random() % 57);
      score[size_t(b) * kBlockFileSize + 1 + size_t(120 + k)] = uint8_t(random() % 11);
    }
  }
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"gaudeamu.snd", ReadBytes(std::string(QX_DATA_DIR) + "/gaudeamu.snd")},
      {"kinds.snd", EveryKindOfColumn()},
      {"empty.snd",
       [] {
         std::vector<uint8_t> f(kBlockFileSize, 0);
         f[0] = kBlockFileMarker;
         return f;
       }()},
      {"random.qvs", score},
      {"SHOUT.QVS", score},  // the ending in any letter case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.bytes);
    const CommandRun text = Block("to-text " + dir / c.name + " " + dir / "out.txt");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    const std::string name = c.name;
    const bool is_score =
        name.find(".qvs") != std::string::npos || name.find(".QVS") != std::string::npos;
    const std::string back = is_score ? "back.qvs" : "back.snd";
    const CommandRun block = Block("to-block " + dir / "out.txt" + " " + dir / back);
    ASSERT_EQ(block.status, 0) << block.err;
    EXPECT_TRUE(ReadBytes(dir / back) == c.bytes);
    // The text on standard output is the same text, named or not; a
    // stream is written as it is (a pipe, /dev/stdout), never replaced.
    EXPECT_EQ(Block("to-text " + dir / c.name).out, ReadText(dir / "out.txt"));
    const CommandRun named = Block("to-text " + dir / c.name + " /dev/stdout | cat");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, ReadText(dir / "out.txt"));
    if (is_score) continue;  // a name without .qvs is a block file
    const CommandRun bytes = Block("to-block " + dir / "out.txt" + " /dev/stdout >" + dir / back);
    EXPECT_EQ(bytes.status, 0) << bytes.err;
    EXPECT_TRUE(ReadBytes(dir / back) == c.bytes);
  }
}

TEST(QuavexBlock, TextReadsAsTheManualSays) {
  const TempDir dir;
  // The demonstration's block file is made from its text so.
  ASSERT_EQ(
      Block("to-block " + std::string(QX_SOURCE_DIR) + "/data/gaudeamu.txt " + dir / "gaudeamu.snd")
          .status,
      0);
  EXPECT_TRUE(ReadBytes(dir / "gaudeamu.snd") ==
              ReadBytes(std::string(QX_DATA_DIR) + "/gaudeamu.snd"));

  dir.write_text("song.txt",
                 "# two Accords, a gap, a rest\n"
                 "q   C4 - - - A1   # a comment after the notes\n"
                 "s.  E6 C#4 - - -\n"
                 "\n"
                 "-\n"
                 "w   - - - - -\n");
  ASSERT_EQ(Block("to-block " + dir / "song.txt" + " " + dir / "song.snd").status, 0);
  const std::vector<uint8_t> out = ReadBytes(dir / "song.snd");
  ASSERT_EQ(out.size(), kBlockFileSize);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 28);           // Voice 1, Accord 1: C4
  EXPECT_EQ(out[2], 56);           // Voice 1, Accord 2: E6
  EXPECT_EQ(out[1 + 24 + 1], 29);  // Voice 2, Accord 2: C#4
  EXPECT_EQ(out[1 + 96], 1);       // Voice 5, Accord 1: A1
  EXPECT_EQ(out[121], 6);          // quarter
  EXPECT_EQ(out[122], 9);          // dotted sixteenth
  EXPECT_EQ(out[123], 0);          // the empty column
  EXPECT_EQ(out[124], 2);          // a whole rest
  EXPECT_EQ(out[125], 0);

  // A Score: Blocks by number, the others empty.
  dir.write_text("score.txt", "block 3\nq C4 - - - -\n\nblock 42\nh D4 - - - -\n");
  ASSERT_EQ(Block("to-block " + dir / "score.txt" + " " + dir / "score.qvs").status, 0);
  const std::vector<uint8_t> score = ReadBytes(dir / "score.qvs");
  ASSERT_EQ(score.size(), kScoreFileSize);
  for (int b = 0; b < 42; ++b) EXPECT_EQ(score[size_t(b) * 145], 0xFF) << b;
  EXPECT_EQ(score[2 * 145 + 1], 28);
  EXPECT_EQ(score[2 * 145 + 121], 6);
  EXPECT_EQ(score[41 * 145 + 1], 30);
  EXPECT_EQ(std::count(score.begin(), score.end(), 0), 6090 - 42 - 4);
  // One Block given by number makes a block file too; a text without block
  // lines is Block 1 of a Score.
  dir.write_text("one.txt", "q C4 - - - -\n");
  ASSERT_EQ(Block("to-block " + dir / "one.txt" + " " + dir / "one.qvs").status, 0);
  EXPECT_EQ(ReadBytes(dir / "one.qvs")[1], 28);
  dir.write_text("five.txt", "block 5\nq C4 - - - -\n");
  ASSERT_EQ(Block("to-block " + dir / "five.txt" + " " + dir / "five.snd").status, 0);
  EXPECT_EQ(ReadBytes(dir / "five.snd")[1], 28);
}

TEST(QuavexBlock, AFaultIsOneLineAndTheOldFileStays) {
  std::string accords_25;
  for (int i = 0; i < 25; ++i) accords_25 += "q C4 - - - -\n";
  const struct {
    const char* what;
    std::string text;
    const char* output;
    std::string message;  // after the source's name
  } text_cases[] = {
      {"an unknown duration", "# two\nq C4 - - - -\nx C4 - - - -\n", "a.snd",
       ":3: unknown duration 'x'"},
      {"a sixth Voice", "q C4 - - - - -\n", "a.snd", ":1: more than five Voices"},
      {"four Voices", "q C4 - - -\n", "a.snd", ":1: fewer than five Voices"},
      {"a note above E6", "q F6 - - - -\n", "a.snd", ":1: note out of range 'F6'"},
      {"a note below A1", "q G#1 - - - -\n", "a.snd", ":1: note out of range 'G#1'"},
      {"a note name", "q H4 - - - -\n", "a.snd", ":1: note out of range 'H4'"},
      {"control bytes", "q \x1b[31m - - - -\n", "a.snd", ":1: note out of range '\\x1b[31m'"},
      {"a long word", std::string(100, 'x') + "\n", "a.snd",
       ":1: unknown duration '" + std::string(40, 'x') + "...'"},
      {"25 Accords", accords_25, "a.snd", ":25: more than 24 Accords"},
      {"Block 43", "block 43\n", "a.qvs", ":1: 'block' needs a Block number from 1 to 42"},
      {"a Block twice", "block 2\nblock 2\n", "a.qvs", ":2: Block 2 given twice"},
      {"Accords before a block line", "q C4 - - - -\nblock 2\n", "a.qvs",
       ":2: 'block' after Accords of no Block"},
      {"two Blocks for a block file", "block 1\nblock 2\n", "a.snd",
       ": 2 Blocks for a block file, which holds one (a Score file ends in .qvs)"},
  };
  for (const auto& c : text_cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    dir.write_text("in.txt", c.text);
    dir.write_text(c.output, "the old file");
    const CommandRun run = Block("to-block " + dir / "in.txt" + " " + dir / c.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(dir / "in.txt" + c.message), std::string::npos) << run.err;
    EXPECT_TRUE(ReadText(dir / c.output) == "the old file");
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{c.output, "in.txt"}));
  }

  std::vector<uint8_t> good(kBlockFileSize, 0);
  good[0] = kBlockFileMarker;
  std::vector<uint8_t> out_of_range = good;
  out_of_range[121] = 11;
  std::vector<uint8_t> score(kScoreFileSize, 0);
  for (size_t b = 0; b < 42; ++b) score[b * kBlockFileSize] = kBlockFileMarker;
  std::vector<uint8_t> score_bad_record = score;
  score_bad_record[41 * kBlockFileSize] = 0;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* name;
    const char* message;
  } file_cases[] = {
      {"a wrong marker", std::vector<uint8_t>(145, 0), "x.snd",
       "not a block file: it does not begin with 0xFF"},
      {"144 bytes",
       {good.begin(), good.end() - 1},
       "x.snd",
       "cut short: 144 bytes, a block file has 145"},
      {"an empty file", {}, "x.snd", "cut short: 0 bytes, a block file has 145"},
      {"a duration of 11", out_of_range, "x.snd",
       "a value out of range (a note above 56 or a duration above 10)"},
      {"a block file as a Score", good, "x.qvs", "cut short: 145 bytes, a Score file has 6090"},
      {"one byte too many",
       [&] {
         auto s = score;
         s.push_back(0);
         return s;
       }(),
       "x.qvs", "6091 bytes, a Score file has 6090"},
      {"the last record's marker", score_bad_record, "x.qvs",
       "not a Score file: a record does not begin with 0xFF"},
  };
  for (const auto& c : file_cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    dir.write(c.name, c.bytes);
    const CommandRun run = Block("to-text " + dir / c.name);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quavex-block: " + dir / c.name + ": " + c.message + "\n");
  }

  // A longer block file reads as the program reads it, with a note.
  const TempDir dir;
  std::vector<uint8_t> longer = ReadBytes(std::string(QX_DATA_DIR) + "/gaudeamu.snd");
  longer.insert(longer.end(), {1, 2, 3});
  dir.write("long.snd", longer);
  const CommandRun run = Block("to-text " + dir / "long.snd");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("the 3 bytes after the 145th are no part of the Block"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, Block("to-text " + std::string(QX_DATA_DIR) + "/gaudeamu.snd")
                         .out.replace(2, 12, "long.snd"));
}

TEST(QuavexBlock, AWrongCommandLineSaysWhatAndExitsWithTwo) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"", "to-block or to-text expected"},
      {"to-block a.txt", "to-block needs TEXT and FILE"},
      {"to-text", "to-text needs FILE and may take TEXT"},
      {"to-text a b c", "to-text needs FILE and may take TEXT"},
      {"build a b", "unknown command 'build'"},
      {"--quiet", "unknown option '--quiet'"},
  };
  for (const auto& c : cases) {
    const CommandRun run = Block(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, std::string("quavex-block: ") + c.message + " (see --help)\n");
  }
  const CommandRun help = Block("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("quavex-block to-text FILE [TEXT]"), std::string::npos);
  EXPECT_EQ(Block("--version").out, std::string("quavex-block ") + QX_VERSION + "\n");
}

// A write that fails leaves the old file whole and no temporary file: a
// directory in the way, a file that may grow no more (a limit on the size
// of files written, as a full disk refuses a write), and, where the system
// lets a test mount a file system of its own, a full disk and a read-only
// one.
TEST(QuavexBlock, AWriteThatFailsLeavesTheOldFileAsItWas) {
  const std::string source = std::string(QX_SOURCE_DIR) + "/data/gaudeamu.txt";
  {
    const TempDir dir;
    std::filesystem::create_directory(dir / "song.snd");
    const CommandRun run = Block("to-block " + source + " " + dir / "song.snd");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quavex-block: cannot write " + dir / "song.snd" + ": Is a directory\n");
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"song.snd"});
    EXPECT_TRUE(Entries(dir / "song.snd").empty());
  }
  {
    const TempDir dir;
    dir.write_text("song.qvs", "the old file");
    // 6090 bytes; 1 kilobyte may be written.
    const CommandRun run =
        Block("to-block " + source + " " + dir / "song.qvs", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quavex-block: cannot write " + dir / "song.qvs" + ": File too large\n");
    EXPECT_EQ(ReadText(dir / "song.qvs"), "the old file");
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"song.qvs"});
  }
  const std::string prefix = PrivateMountPrefix();
  if (prefix.empty()) GTEST_SKIP() << "no mount namespace: the full and read-only disks untried";
  const struct {
    const char* what;
    int kilobytes;
    bool read_only;
    const char* error;
  } disks[] = {
      {"a full disk", 8, false, "No space left on device"},
      {"a read-only disk", 64, true, "Read-only file system"},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.what);
    const TempDir dir, seen;
    // The old file fills the small disk but for a page, so the new one cannot fit.
    dir.write("song.qvs", std::vector<uint8_t>(4096, 7));
    const std::string inside = OwnFileSystem(dir.path, disk.kilobytes, disk.read_only) + "; " +
                               kTool + " to-block " + source + " " + dir / "song.qvs" + " 2>" +
                               seen / "err" + "; echo $? >" + seen / "status" + "; cp -a " +
                               dir.path + "/. " + seen / "files";
    std::filesystem::create_directory(seen / "files");
    ASSERT_EQ(RunCommand(prefix + " sh -c '" + inside + "'").status, 0);
    EXPECT_EQ(ReadText(seen / "status"), "1\n");
    EXPECT_EQ(ReadText(seen / "err"),
              "quavex-block: cannot write " + dir / "song.qvs" + ": " + disk.error + "\n");
    EXPECT_EQ(Entries(seen / "files"), std::vector<std::string>{"song.qvs"});
    EXPECT_EQ(ReadBytes(seen / "files/song.qvs"), std::vector<uint8_t>(4096, 7));
  }
}

}  // namespace
}  // namespace qx::test
