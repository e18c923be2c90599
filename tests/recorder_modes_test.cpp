// SPDX-License-Identifier: MIT
// The recorder's two modes from its command line: the demonstration with a
// keystroke script of one's own (--script), and hands-on mode (--edit) with
// timed key events (--input); and what they refuse, in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/key_script.h"
#include "tests/support/command.h"
#include "tests/support/demo_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typing.h"

namespace qx::test {
namespace {

using nlohmann::json;

const std::string kScriptSource = std::string(QX_SOURCE_DIR) + "/data/demo_script.txt";

CommandRun Recorder(const std::string& arguments) {
  return RunCommand(std::string(QX_BINARY_DIR) + "/quavex-record " + arguments);
}

// The built-in script's own text, given as a script, is the same run: the
// same state, the same events, the same sound, byte for byte.
TEST(RecorderScript, TheBuiltInScriptsTextGivesTheSameRunAsNoScript) {
  const TempDir out;
  const std::string common = "--dir " + std::string(QX_DATA_DIR) + " --rounds 2";
  for (const std::string which : {"plain", "script"}) {
    const std::string files = " --state " + out / (which + ".json") + " --log " +
                              out / (which + ".jsonl") + " --wav " + out / (which + ".wav");
    const std::string script = which == "script" ? " --script " + kScriptSource : "";
    const CommandRun run = Recorder(common + files + script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("quavex-record: stopped at rounds limit after 1596 script bytes", 0),
              0u)
        << run.err;
  }
  for (const char* ending : {".json", ".jsonl", ".wav"}) {
    SCOPED_TRACE(ending);
    EXPECT_FALSE(ReadBytes(out / (std::string("plain") + ending)).empty());
    EXPECT_TRUE(ReadBytes(out / (std::string("plain") + ending)) ==
                ReadBytes(out / (std::string("script") + ending)));
  }
}

// A script of one's own: the README's example enters a five-voice Accord
// whose notes are the sharp C#4, and traces it; its rounds are its length.
TEST(RecorderScript, AScriptOfOnesOwnPlaysItsKeysRoundAfterRound) {
  const TempDir dir;
  dir.write_text("mine.txt",
                 "# F2 to F5 switch Voices 2 to 5 on: one Space then enters all five.\n"
                 "F2, F3, F4, F5\n"
                 "Up, Space, held:Ctrl     # on C4 with Ctrl held: the sharp above it, C#4\n"
                 "Enter                    # trace the Block\n");
  RecordOptions o = DemoIn(QX_DATA_DIR, 1);
  std::string message;
  ASSERT_TRUE(ReadKeyScriptFile(dir / "mine.txt", o.script, message)) << message;
  EXPECT_EQ(o.script.size(), 13u);
  const RecordResult run = Record(o);
  EXPECT_EQ(run.state["script_bytes_taken"], 13);
  EXPECT_EQ(run.state["rounds_completed"], 1);
  for (size_t voice = 0; voice < 5; ++voice) EXPECT_EQ(BlockCells(run.state, 1)[voice * 24], 29);
  EXPECT_EQ(Events(run, "mix").size(), 3u) << "the start's click, the preview, the trace";
}

TEST(RecorderModes, WhatTheyRefuseIsOneLineWithStatus2) {
  const TempDir dir;
  dir.write_text("bad.txt", "Space\n\"unclosed\n");
  dir.write_text("keys.txt", "1000 down 30\n1100 up 30\n900 down 31\n");
  dir.write_text("wrong.txt", "# keys\n1000 down 300\n");
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--script " + dir / "bad.txt", dir / "bad.txt" + ":2: a quote is not closed on its line"},
      {"--script " + dir / "none.txt",
       dir / "none.txt" + ": cannot read: No such file or directory"},
      {"--script ''", "--script needs a name, not ''"},
      {"--edit --script " + kScriptSource,
       "--script is for the demonstration; with --edit the keys come from --input"},
      {"--edit --rounds 1",
       "--rounds counts the script's keys, which --edit does not play (use "
       "--until-ms)"},
      {"--edit --keys 10",
       "--keys counts the script's keys, which --edit does not play (use --until-ms)"},
      {"--input " + dir / "keys.txt",
       "--input needs --edit (the demonstration takes its keys from its script)"},
      {"--edit --input " + dir / "keys.txt",
       dir / "keys.txt" + ":3: the time 900 is before the event on the line above"},
      {"--edit --input " + dir / "wrong.txt",
       dir / "wrong.txt" + ":2: the scan code is a number from 1 to 127, not '300'"},
      {"--edit --input " + dir / "none.txt",
       dir / "none.txt" + ": cannot read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun run = Recorder(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quavex-record: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(RecorderModes, InputFilesReadAsTheFormatSays) {
  const struct {
    const char* text;
    std::vector<TimedKey> keys;
  } good[] = {
      {"", {}},
      {"# only a comment\n\n", {}},
      {"0 down 1\n0.5 up 1  # a comment\n", {{0, 1}, {500000, 0x81}}},
      {"1000 down 30\n1000 down 30\n1000.000001 up 30\n",
       {{1000000000, 30}, {1000000000, 30}, {1000000001, 30 | 0x80}}},
      {"  7 up 127\r\n", {{7000000, 0xFF}}},
      {"2.0000001 down 2\n", {{2000001, 2}}},  // a time between nanoseconds: the later
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    std::vector<TimedKey> keys;
    int line = 0;
    std::string what;
    ASSERT_TRUE(ParseKeyInput(c.text, keys, line, what)) << line << ": " << what;
    ASSERT_EQ(keys.size(), c.keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].at_ns, c.keys[i].at_ns) << i;
      EXPECT_EQ(keys[i].code, c.keys[i].code) << i;
    }
  }
  const struct {
    const char* text;
    int line;
    const char* what;
  } bad[] = {
      {"1000 down\n", 1, "an event is \"T down SCAN\" or \"T up SCAN\""},
      {"1 down 2 3\n", 1, "an event is \"T down SCAN\" or \"T up SCAN\""},
      {"\n-1 down 2\n", 2, "the time is milliseconds from 0 up, not '-1'"},
      {"1e3 down 2\n", 1, "the time is milliseconds from 0 up, not '1e3'"},
      {"1. down 2\n", 1, "the time is milliseconds from 0 up, not '1.'"},
      {"1 press 2\n", 1, "'down' or 'up' expected, not 'press'"},
      {"1 up 0\n", 1, "the scan code is a number from 1 to 127, not '0'"},
      {"1 up 2x\n", 1, "the scan code is a number from 1 to 127, not '2x'"},
      {"\x1b]0;title\x07 down 2\n", 1,
       "the time is milliseconds from 0 up, not '\\x1b]0;title\\x07'"},
      {"1 \x1b[A 3\n", 1, "'down' or 'up' expected, not '\\x1b[A'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    std::vector<TimedKey> keys;
    int line = 0;
    std::string what;
    EXPECT_FALSE(ParseKeyInput(c.text, keys, line, what));
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(what, c.what);
  }
  // Every tick written is read back as that tick, whatever the pass rate.
  for (const uint64_t ticks_per_second : {301000ull, 300995ull, 5000ull, 49999995ull}) {
    for (const uint64_t tick : {0ull, 1ull, 300ull, 301ull, 123456789ull, 99999999999ull}) {
      char line[64];
      FormatKeyInputLine(line, sizeof line, tick, ticks_per_second, 30);
      std::vector<TimedKey> keys;
      int number = 0;
      std::string what;
      ASSERT_TRUE(ParseKeyInput(line, keys, number, what)) << line << what;
      EXPECT_EQ(TimedKeyTick(keys[0], ticks_per_second), tick)
          << line << " at " << ticks_per_second;
    }
  }
}

// The command line's --input is the same run as the events given in
// process; without --until-ms the run ends with the program or 10 s after
// the last key event.
TEST(RecorderModes, HandsOnFromAnInputFileIsTheRunOfItsEvents) {
  Typing t;
  t.press(key::kSpace).press(key::kUp).press(key::kSpace).press(key::kEnter);
  const TempDir dir, out;
  dir.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
  out.write_text("keys.txt", "# typed\n" + t.text());
  const CommandRun run = Recorder("--edit --dir " + dir.path + " --input " + out / "keys.txt" +
                                  " --state " + out / "state.json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("quavex-record: stopped at time limit after 5 keys read, ", 0), 0u)
      << run.out;
  const json state = json::parse(ReadText(out / "state.json"));
  const RecordResult in_process = Record(HandsOnIn(dir.path, t));
  EXPECT_EQ(state, in_process.state);
  const double last_ms = double(t.keys().back().at_ns) / 1e6;
  EXPECT_NEAR(state["virtual_ms"].get<double>(), last_ms + 10000, 1.0);
  EXPECT_EQ(state["mode"], "hands_on");
  EXPECT_EQ(BlockCells(state, 1)[24], 28);

  // --until-ms is the limit when given.
  const CommandRun limited =
      Recorder("--edit --dir " + dir.path + " --until-ms 7500 --state " + out / "limited.json");
  ASSERT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(json::parse(ReadText(out / "limited.json"))["virtual_ms"], 7500.0);
}

// --press-key and --hold give hands-on mode its keys too: with Alt held from
// the start, two Spaces with an Up between enter Voices 1 and 2 of the first
// Accord, the second a step higher.
TEST(RecorderModes, HandsOnTakesPressedAndHeldKeys) {
  const TempDir dir, out;
  const CommandRun run = Recorder("--edit --dir " + dir.path +
                                  " --hold 56 --press-key 3000:57 --press-key 3500:72"
                                  " --press-key 4000:57 --state " +
                                  out / "state.json");
  ASSERT_EQ(run.status, 0) << run.err;
  const json state = json::parse(ReadText(out / "state.json"));
  EXPECT_EQ(state["mode"], "hands_on");
  const std::vector<int> cells = BlockCells(state, 1);
  EXPECT_EQ(cells[0], 27);
  EXPECT_EQ(cells[24], 28);
  EXPECT_TRUE(state["ended"].is_null());
}

// Without --dir, hands-on mode keeps the user's files where it was started,
// as quavex --edit does, and finds its help file as always: a save never
// lands among the installed data.
TEST(RecorderModes, HandsOnWithoutDirSavesInTheCurrentFolder) {
  Typing t;
  t.press(key::kF9).wait(3000).press(key::kEsc);
  t.press(key::kSpace).press(key::kF10).type("sb").type("herenow").press(key::kEnter);
  const TempDir here;
  here.write_text("keys.txt", t.text());
  const std::string in_data = std::string(QX_DATA_DIR) + "/herenow.snd";
  const CommandRun run = RunCommand("cd " + here.path + " && " + QX_BINARY_DIR +
                                    "/quavex-record --edit --input keys.txt --log log.jsonl");
  const bool landed_in_data = std::filesystem::exists(in_data);
  std::filesystem::remove(in_data);  // a build's data folder kept clean whatever happened
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(landed_in_data);
  EXPECT_EQ(Entries(here.path), (std::vector<std::string>{"herenow.snd", "keys.txt", "log.jsonl"}));
  EXPECT_NE(ReadText(here / "log.jsonl").find(R"("event":"help_page","page":24,"lines":21)"),
            std::string::npos)
      << "the help page from the data's help file";
}

}  // namespace
}  // namespace qx::test
