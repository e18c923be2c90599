// SPDX-License-Identifier: MIT
// The whole demonstration end to end on the headless host: whole rounds in a
// row, the data directory's part in them, the two ends of the program, and a
// real key during a help page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/main_loop.h"
#include "tests/support/demo_run.h"
#include "tests/support/program_rig.h"
#include "tools/quavex_record/recorder.h"

namespace qx {
namespace {

using nlohmann::json;
using test::BlockCells;
using test::BlockEmpty;
using test::DemoIn;
using test::Events;
using test::TempDir;

const std::string kData = QX_DATA_DIR;

// The first four Accords the script enters, column by column: five pitches,
// then the DurationCode. They land in Block 1 on every round: the first
// trace of a full Block leaves the cursor on column 24, the Right after it
// carries the rest of the round into the next Block.
const std::vector<std::vector<int>> kFirstFourAccords = {{4, 16, 32, 35, 40, 7},
                                                         {4, 16, 30, 33, 35, 10},
                                                         {4, 16, 28, 32, 35, 6},
                                                         {8, 20, 28, 35, 40, 6}};

std::vector<int> Column(const std::vector<int>& cells, int column) {
  std::vector<int> out;
  for (int row = 0; row < kRows; ++row) out.push_back(cells[size_t(row * kColumns + column - 1)]);
  return out;
}

TEST(DemoEndToEnd, ThreeRoundsInARowLoadTheBlockFileIntoTheBlockEachRoundEndsIn) {
  const std::vector<int> gaudeamus = test::BlockFileCells(kData + "/gaudeamu.snd");
  ASSERT_EQ(gaudeamus.size(), 144u);
  RecordOptions start = DemoIn(kData);
  start.keys = 0;
  const json at_start = Record(start).state;

  for (int rounds = 1; rounds <= 3; ++rounds) {
    SCOPED_TRACE("after round " + std::to_string(rounds));
    const RecordResult r = Record(DemoIn(kData, rounds));
    EXPECT_EQ(r.exit_code, 0) << r.summary;
    const json& s = r.state;
    test::ExpectSteadyAfterRounds(s, rounds);
    EXPECT_EQ(s["current_file_name"], "gaudeamu");
    EXPECT_FALSE(s["score_saved"]);
    EXPECT_EQ(s["palette_registers"], at_start["palette_registers"]);
    EXPECT_EQ(s["current_block"], rounds);
    // The round's load replaced the Block it ended in.
    EXPECT_EQ(BlockCells(s, rounds), gaudeamus);
    // The Blocks behind it hold the Block file with the script's first four
    // Accords entered over its first four columns.
    for (int b = 1; b < rounds; ++b) {
      const std::vector<int> cells = BlockCells(s, b);
      for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(Column(cells, k), kFirstFourAccords[size_t(k - 1)])
            << "block " << b << " column " << k;
      for (int k = 5; k <= 24; ++k)
        EXPECT_EQ(Column(cells, k), Column(gaudeamus, k)) << "block " << b << " column " << k;
    }
    for (int b = rounds + 1; b <= 42; ++b) EXPECT_TRUE(BlockEmpty(s, b)) << "block " << b;
    EXPECT_EQ(Events(r, "help_page").size(), size_t(rounds));
  }
}

TEST(DemoEndToEnd, WithoutTheBlockFileTheRoundEmptiesTheBlockAndGoesOn) {
  TempDir only_help;
  only_help.copy_in(kData + "/qvx.hlp", "qvx.hlp");
  TempDir nothing;
  struct Case {
    const char* what;
    std::string dir;
    bool help_file;
  };
  for (const Case& c : {Case{"help file only", only_help.path, true},
                        Case{"no files at all", nothing.path, false}}) {
    SCOPED_TRACE(c.what);
    const RecordResult r = Record(DemoIn(c.dir));
    EXPECT_EQ(r.exit_code, 0) << r.summary;
    test::ExpectSteadyAfterRounds(r.state, 1);
    EXPECT_EQ(r.state["current_block"], 1);
    for (int b = 1; b <= 42; ++b) EXPECT_TRUE(BlockEmpty(r.state, b)) << "block " << b;
    EXPECT_EQ(r.state["current_file_name"], "gaudeamu");
    if (!c.help_file) {
      EXPECT_EQ(r.state["palette_registers"], json(test::DefaultPaletteRegisters()));
      // The help page shows the one error line instead of a page.
      const std::vector<json> pages = Events(r, "help_page");
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(pages[0]["lines"], 0);
    }
    bool tried_block_file = false;
    for (const json& e : Events(r, "file"))
      if (e["name"] == "gaudeamu.snd") {
        tried_block_file = true;
        EXPECT_FALSE(e["opened"]);
      }
    EXPECT_TRUE(tried_block_file);
  }
}

// Runs the program on a harness until it ends by itself.
struct EndedRun {
  test::ProgramRig h;
  int exit_code = -1;
  void run() { exit_code = RunProgram(h.q()); }
  bool frame_all_colour_0() {
    std::vector<uint8_t> frame(640 * 350, 0xEE);
    h.m().compose_frame(frame.data());
    for (uint8_t p : frame)
      if (p != 0) return false;
    return true;
  }
};

TEST(DemoEndToEnd, ARealKeyInTheMiddleOfTheRoundEndsItInOrder) {
  RecordOptions o = DemoIn(kData);
  o.press_keys.push_back({30000, 30});
  const RecordResult r = Record(o);
  EXPECT_EQ(r.exit_code, 0) << r.summary;
  EXPECT_EQ(r.state["ended"], json({{"exit_code", 0}, {"how", "user_stop"}}));
  const double ended_at = r.state["virtual_ms"].get<double>();
  EXPECT_GE(ended_at, 30000.0);
  EXPECT_LT(ended_at, 31000.0);  // at the next key read, not the end of the round
  EXPECT_LT(r.state["script_bytes_taken"].get<int>(), 798);

  EndedRun run;
  run.h.host.schedule_key(30000, 30100, 30);
  run.run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.h.q().ended);
  EXPECT_STREQ(run.h.q().end_how, "user_stop");
  EXPECT_FALSE(run.h.m().in_graphics());
  EXPECT_FALSE(run.h.q().keyboard_hook_installed);
  EXPECT_TRUE(run.frame_all_colour_0());
}

TEST(DemoEndToEnd, TheExitItemOfTheMenuEndsTheProgramInOrder) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;
  };
  const Case cases[] = {
      {"Score saved: no question", {0, 68, 'q'}},
      {"a note entered first: Yes to the question", {32, 0, 68, 'q', 'y'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndedRun run;
    Quavex& q = run.h.q();
    q.key_reader.Script = c.keys.data();
    q.key_reader.ScriptLength = uint16_t(c.keys.size());
    q.key_reader.ScriptPosition = 0;
    run.run();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(q.ended);
    EXPECT_STREQ(q.end_how, "exit_item");
    EXPECT_EQ(q.key_reader.script_bytes_taken, c.keys.size());
    EXPECT_FALSE(run.h.m().in_graphics());
    EXPECT_FALSE(q.keyboard_hook_installed);
    EXPECT_TRUE(run.frame_all_colour_0());
  }
}

TEST(DemoEndToEnd, AWholeRoundWritesNoFileAndTheRecorderOnlyWhereAsked) {
  TempDir data;
  data.copy_in(kData + "/qvx.hlp", "qvx.hlp");
  data.copy_in(kData + "/gaudeamu.snd", "gaudeamu.snd");
  TempDir out;
  const auto before = test::Snapshot(data.path);

  RecordOptions o = DemoIn(data.path);
  o.state_file = out / "state.json";
  o.log_file = out / "log.jsonl";
  o.wav_file = out / "demo.wav";
  o.screenshot_file = out / "end.png";
  o.pages_prefix = out / "page";
  const RecordResult r = Record(o);
  EXPECT_EQ(r.exit_code, 0) << r.summary;
  test::ExpectSteadyAfterRounds(r.state, 1);

  EXPECT_EQ(test::Snapshot(data.path), before);
  std::vector<std::string> written;
  for (const auto& [name, entry] : test::Snapshot(out.path)) {
    written.push_back(name);
    EXPECT_GT(entry.first, 0u) << name;
  }
  EXPECT_EQ(written, (std::vector<std::string>{"demo.wav", "end.png", "log.jsonl", "page0.png",
                                               "page1.png", "state.json"}));
}

TEST(DemoEndToEnd, TheSameRoundTwiceIsTheSameBitForBit) {
  TempDir first, second;
  std::vector<RecordResult> runs;
  for (const TempDir* out : {&first, &second}) {
    RecordOptions o = DemoIn(kData);
    o.wav_file = *out / "demo.wav";
    o.screenshot_file = *out / "end.png";
    runs.push_back(Record(o));
  }
  EXPECT_EQ(runs[0].state, runs[1].state);
  EXPECT_EQ(runs[0].log_lines, runs[1].log_lines);
  const std::vector<uint8_t> wav = test::ReadBytes(first / "demo.wav");
  EXPECT_EQ(wav, test::ReadBytes(second / "demo.wav"));
  EXPECT_EQ(test::ReadBytes(first / "end.png"), test::ReadBytes(second / "end.png"));

  // All the audio of the round: as long as the round, and not silent.
  ASSERT_GT(wav.size(), 44u);
  const size_t samples = (wav.size() - 44) / 2;
  const double seconds = runs[0].state["virtual_ms"].get<double>() / 1000;
  EXPECT_NEAR(double(samples) / 48000, seconds, 0.1);
  size_t loud = 0;
  for (size_t i = 0; i < samples; ++i) {
    const int16_t sample = int16_t(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
    if (sample > 1000 || sample < -1000) ++loud;
  }
  EXPECT_GT(loud, samples / 10);
}

TEST(DemoEndToEnd, ARealKeyDuringTheHelpPageOnlyClosesThePage) {
  const RecordResult plain = Record(DemoIn(kData));
  const std::vector<json> pages = Events(plain, "help_page");
  ASSERT_EQ(pages.size(), 1u);
  const double shown_at = pages[0]["t_ms"].get<double>();
  // Without a key the page stays about 15 s before the next key is taken.
  double next_key_plain = -1;
  for (const json& k : Events(plain, "key"))
    if (k["t_ms"].get<double>() > shown_at) {
      next_key_plain = k["t_ms"].get<double>();
      break;
    }
  EXPECT_GT(next_key_plain - shown_at, 14000.0);

  RecordOptions o = DemoIn(kData);
  o.press_keys.push_back({shown_at + 2000, 30});
  const RecordResult r = Record(o);
  EXPECT_EQ(r.exit_code, 0) << r.summary;
  test::ExpectSteadyAfterRounds(r.state, 1);
  double next_key = -1;
  for (const json& k : Events(r, "key"))
    if (k["t_ms"].get<double>() > shown_at) {
      next_key = k["t_ms"].get<double>();
      break;
    }
  EXPECT_GT(next_key, shown_at + 2000);
  EXPECT_LT(next_key, shown_at + 4000);  // closed at once, plus the slide down
  EXPECT_EQ(r.state["score"], plain.state["score"]);
  EXPECT_LT(r.state["virtual_ms"].get<double>(), plain.state["virtual_ms"].get<double>() - 10000);
}

}  // namespace
}  // namespace qx
