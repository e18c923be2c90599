// SPDX-License-Identifier: MIT
// Bad data files in the working directory: a whole round still runs to its
// end, or the program ends in order with a nonzero code where it must; the
// Block the round loads into holds what the file allows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "shell/main_loop.h"
#include "tests/support/demo_run.h"
#include "tests/support/program_rig.h"
#include "tools/quavex_record/recorder.h"

namespace qx {
namespace {

using nlohmann::json;
using Bytes = std::vector<uint8_t>;
using test::TempDir;

const std::string kData = QX_DATA_DIR;

Bytes Garbage(size_t size, uint8_t first) {
  std::mt19937 random(size);
  Bytes out(size);
  for (uint8_t& b : out) b = uint8_t(random());
  out[0] = first;
  return out;
}

void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// A help file: the header, then pages 1..12, page p holding p lines, each
// closed by a marker line.
Bytes HelpFile(const Bytes& header) {
  Bytes out = header;
  Append(out, "\r\n");
  for (int page = 1; page <= 12; ++page) {
    Append(out, "\xFF page " + std::to_string(page) + "\r\n");
    for (int line = 1; line <= page; ++line)
      Append(out, "page " + std::to_string(page) + " line " + std::to_string(line) + "\r\n");
  }
  Append(out, "\xFF\r\n");
  return out;
}

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// What the palette registers hold when every header byte is v (0..3).
std::vector<int> Registers(int v) {
  const int one = (v > 1 ? 1 : 0) + (v & 1 ? 8 : 0);
  return std::vector<int>(16, one * 7);
}

enum class Outcome {
  RoundCompletes,  // runs to the rounds limit
  FailsAtStart,    // ends in order with a nonzero code before the first key
};

constexpr int kAny = -1, kAtMostTwo = -2;

struct HelpCase {
  const char* name;
  std::function<void(const TempDir&)> place;
  Outcome outcome;
  std::vector<int> palette;  // empty: any
  int page_lines;            // lines of help page 10 shown; kAny, kAtMostTwo
  bool needs_non_root = false;
};

void PlaceHelp(const TempDir& d, const Bytes& bytes) { d.write("qvx.hlp", bytes); }

std::vector<HelpCase> HelpCases() {
  const std::vector<int> kDefault = test::DefaultPaletteRegisters();
  // Page 10 one line of `length` bytes.
  auto long_line = [](size_t length) {
    Bytes out = Filled(48, 2);
    Append(out, "\r\n");
    for (int i = 0; i < 10; ++i) Append(out, "\xFF\r\n");
    Append(out, std::string(length, 'x') + "\r\n\xFF\r\n");
    return out;
  };
  const Bytes half_megabyte_line = long_line(512 << 10), five_megabyte_line = long_line(5 << 20);
  Bytes markers_only = Filled(48, 3);
  Append(markers_only, "\r\n");
  for (int i = 0; i < 30; ++i) Append(markers_only, "\xFF\r\n");
  Bytes eof_in_page = Filled(48, 1);
  Append(eof_in_page, "\r\n");
  for (int i = 0; i < 10; ++i) Append(eof_in_page, "\xFF\r\n");
  Append(eof_in_page, "line one\r\nli\x1Ane two\r\nline three\r\n\xFF\r\n");
  Bytes ff_header = Filled(48, 0);
  ff_header[6] = 0xFF;  // entry 2, blue
  std::vector<int> ff_registers(16, 0);
  ff_registers[2] = 1 + 8;

  return {
      {"Missing", [](const TempDir&) {}, Outcome::RoundCompletes, kDefault, 0},
      {"Empty", [](const TempDir& d) { PlaceHelp(d, {}); }, Outcome::FailsAtStart, {}, kAny},
      {"ShorterThanThePalette",
       [](const TempDir& d) { PlaceHelp(d, Filled(47, 1)); },
       Outcome::FailsAtStart,
       {},
       kAny},
      {"PaletteOnly", [](const TempDir& d) { PlaceHelp(d, Filled(48, 3)); },
       Outcome::RoundCompletes, Registers(3), 0},
      {"WellFormed", [](const TempDir& d) { PlaceHelp(d, HelpFile(Filled(48, 1))); },
       Outcome::RoundCompletes, Registers(1), 10},
      // A line is cut at 80 columns; a page that ends past the first
      // megabyte shows the error line.
      {"AHalfMegabyteLine",
       [half_megabyte_line](const TempDir& d) { PlaceHelp(d, half_megabyte_line); },
       Outcome::RoundCompletes, Registers(2), 1},
      {"AFiveMegabyteLine",
       [five_megabyte_line](const TempDir& d) { PlaceHelp(d, five_megabyte_line); },
       Outcome::RoundCompletes, Registers(2), 0},
      {"BinaryGarbage",
       [](const TempDir& d) { PlaceHelp(d, Garbage(4096, 7)); },
       Outcome::RoundCompletes,
       {},
       kAny},
      {"ADirectory", [](const TempDir& d) { std::filesystem::create_directory(d / "qvx.hlp"); },
       Outcome::RoundCompletes, kDefault, 0},
      {"MarkerLinesOnly", [markers_only](const TempDir& d) { PlaceHelp(d, markers_only); },
       Outcome::RoundCompletes, Registers(3), 0},
      // The text ends at the 0x1A: "line three" is never shown.
      {"EndOfTextInAPage", [eof_in_page](const TempDir& d) { PlaceHelp(d, eof_in_page); },
       Outcome::RoundCompletes, Registers(1), kAtMostTwo},
      // The 0xFF in the header counts as a marker: page 10 shows the
      // file's page 9.
      {"MarkerByteInThePalette",
       [ff_header](const TempDir& d) { PlaceHelp(d, HelpFile(ff_header)); },
       Outcome::RoundCompletes, ff_registers, 9},
      // Only the first megabyte is read: a gigabyte of zeros after the
      // palette has no page, pages before a gigabyte hole are shown.
      {"AGigabyteOfZeros",
       [](const TempDir& d) {
         PlaceHelp(d, Filled(48, 2));
         ASSERT_EQ(truncate((d / "qvx.hlp").c_str(), off_t(1) << 30), 0);
       },
       Outcome::RoundCompletes, Registers(2), 0},
      {"PagesBeforeAGigabyteHole",
       [](const TempDir& d) {
         PlaceHelp(d, HelpFile(Filled(48, 1)));
         ASSERT_EQ(truncate((d / "qvx.hlp").c_str(), off_t(1) << 30), 0);
       },
       Outcome::RoundCompletes, Registers(1), 10},
      // Files are only ever read: a read-only help file gives its palette and pages.
      {"ReadOnly",
       [](const TempDir& d) {
         PlaceHelp(d, HelpFile(Filled(48, 3)));
         chmod((d / "qvx.hlp").c_str(), 0444);
       },
       Outcome::RoundCompletes, Registers(3), 10},
      {"Unreadable",
       [](const TempDir& d) {
         PlaceHelp(d, HelpFile(Filled(48, 3)));
         chmod((d / "qvx.hlp").c_str(), 0);
       },
       Outcome::RoundCompletes, kDefault, 0, true},
  };
}

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

class BadHelpFile : public testing::TestWithParam<HelpCase> {};

TEST_P(BadHelpFile, RunsTheRoundOrEndsInOrder) {
  const HelpCase& c = GetParam();
  if (c.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempDir dir;
  dir.copy_in(kData + "/gaudeamu.snd", "gaudeamu.snd");
  c.place(dir);
  const RecordResult r = Record(test::DemoIn(dir.path));
  if (c.outcome == Outcome::FailsAtStart) {
    EXPECT_NE(r.exit_code, 0) << r.summary;
    EXPECT_EQ(r.state["ended"]["how"], "failure");
    EXPECT_NE(r.state["ended"]["exit_code"], 0);
    EXPECT_EQ(r.state["script_bytes_taken"], 0);
    // In order: the display given back and the hook removed.
    test::ProgramRig h(test::RigStart::Fresh, {.data_dir = dir.path});
    EXPECT_NE(RunProgram(h.q()), 0);
    EXPECT_FALSE(h.m().in_graphics());
    EXPECT_FALSE(h.q().keyboard_hook_installed);
    return;
  }
  EXPECT_EQ(r.exit_code, 0) << r.summary;
  test::ExpectSteadyAfterRounds(r.state, 1);
  EXPECT_EQ(test::BlockCells(r.state, 1), test::BlockFileCells(kData + "/gaudeamu.snd"));
  if (!c.palette.empty()) {
    EXPECT_EQ(r.state["palette_registers"], json(c.palette));
  }
  const std::vector<json> pages = test::Events(r, "help_page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], 10);
  if (c.page_lines >= 0) {
    EXPECT_EQ(pages[0]["lines"], c.page_lines);
  }
  if (c.page_lines == kAtMostTwo) {
    EXPECT_LE(pages[0]["lines"].get<int>(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadHelpFile, testing::ValuesIn(HelpCases()),
                         [](const testing::TestParamInfo<HelpCase>& param) {
                           return std::string(param.param.name);
                         });

enum class BlockAfter {
  Emptied,    // the file could not be opened
  Loaded,     // its first 144 cells after the marker
  Unchanged,  // a bad format: as before the load
  InRange,    // marker right, values out of range: limited or refused
};

struct BlockCase {
  const char* name;
  std::function<void(const TempDir&)> place;
  BlockAfter after;
  bool needs_non_root = false;
};

void PlaceBlock(const TempDir& d, const Bytes& bytes) { d.write("gaudeamu.snd", bytes); }

Bytes Gaudeamus() { return test::ReadBytes(kData + "/gaudeamu.snd"); }

std::vector<BlockCase> BlockCases() {
  Bytes huge = Gaudeamus();
  huge.resize(5 << 20, 0x55);
  Bytes short_file = Gaudeamus();
  short_file.resize(50);
  return {
      {"Missing", [](const TempDir&) {}, BlockAfter::Emptied},
      {"Empty", [](const TempDir& d) { PlaceBlock(d, {}); }, BlockAfter::Unchanged},
      {"Short", [short_file](const TempDir& d) { PlaceBlock(d, short_file); },
       BlockAfter::Unchanged},
      {"HugeLoadsItsFirst145Bytes", [huge](const TempDir& d) { PlaceBlock(d, huge); },
       BlockAfter::Loaded},
      {"BinaryGarbage", [](const TempDir& d) { PlaceBlock(d, Garbage(4096, 0x00)); },
       BlockAfter::Unchanged},
      {"MarkerThenValuesOutOfRange",
       [](const TempDir& d) {
         Bytes bytes(145, 0xEE);
         bytes[0] = 0xFF;
         PlaceBlock(d, bytes);
       },
       BlockAfter::InRange},
      {"ADirectory",
       [](const TempDir& d) { std::filesystem::create_directory(d / "gaudeamu.snd"); },
       BlockAfter::Emptied},
      // Files are only ever read: a read-only block file loads.
      {"ReadOnly",
       [](const TempDir& d) {
         PlaceBlock(d, Gaudeamus());
         chmod((d / "gaudeamu.snd").c_str(), 0444);
       },
       BlockAfter::Loaded},
      {"Unreadable",
       [](const TempDir& d) {
         PlaceBlock(d, Gaudeamus());
         chmod((d / "gaudeamu.snd").c_str(), 0);
       },
       BlockAfter::Emptied, true},
  };
}

// Block 1 as the round leaves it just before the load: stop before the key
// that answers the question about the unsaved Score.
json StateBeforeTheLoad() {
  const RecordResult full = Record(test::DemoIn(kData));
  int64_t keys = 0;
  for (const std::string& line : full.log_lines) {
    const json e = json::parse(line);
    if (e["event"] == "key") ++keys;
    if (e["event"] == "file" && e["name"] == "gaudeamu.snd") break;
  }
  RecordOptions o = test::DemoIn(kData);
  o.keys = keys - 1;
  return Record(o).state;
}

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BadBlockFile : public testing::TestWithParam<BlockCase> {};

TEST_P(BadBlockFile, RunsTheRoundAndLeavesTheBlockAsTheFileAllows) {
  const BlockCase& c = GetParam();
  if (c.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempDir dir;
  dir.copy_in(kData + "/qvx.hlp", "qvx.hlp");
  c.place(dir);
  const RecordResult r = Record(test::DemoIn(dir.path));
  EXPECT_EQ(r.exit_code, 0) << r.summary;
  test::ExpectRoundsCompleted(r.state, 1);
  bool bad_format_shown = false;
  for (const json& m : test::Events(r, "message"))
    if (m["text"] == "    Bad file format! ") bad_format_shown = true;
  switch (c.after) {
    case BlockAfter::Emptied:
      EXPECT_TRUE(test::BlockEmpty(r.state, 1));
      test::ExpectSteadyAfterRounds(r.state, 1);
      break;
    case BlockAfter::Loaded:
      EXPECT_EQ(test::BlockCells(r.state, 1), test::BlockFileCells(kData + "/gaudeamu.snd"));
      test::ExpectSteadyAfterRounds(r.state, 1);
      break;
    case BlockAfter::Unchanged: {
      EXPECT_TRUE(bad_format_shown);
      static const json before = StateBeforeTheLoad();
      EXPECT_FALSE(test::BlockEmpty(before, 1));
      EXPECT_EQ(test::BlockCells(r.state, 1), test::BlockCells(before, 1));
      break;
    }
    case BlockAfter::InRange:
      break;  // every cell in range is part of the completed round
  }
  for (int b = 2; b <= 42; ++b) EXPECT_TRUE(test::BlockEmpty(r.state, b)) << "block " << b;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBlockFile, testing::ValuesIn(BlockCases()),
                         [](const testing::TestParamInfo<BlockCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qx
