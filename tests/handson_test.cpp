// SPDX-License-Identifier: MIT
// Hands-on mode, played through the recorder from timed key events as a
// user types them: notes in two Blocks, saves under new names with the
// overwrite question, loads back, the whole Score played, held keys, help,
// the window's close, and saves that fail without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "files/block_file.h"
#include "files/score_file.h"
#include "platform/hosts/headless_host.h"
#include "shell/main_loop.h"
#include "tests/support/command.h"
#include "tests/support/demo_run.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typing.h"

namespace qx::test {
namespace {

using nlohmann::json;

// The Score of a state as the bytes of a Score file.
std::vector<uint8_t> ScoreFileOf(const json& state) {
  std::vector<uint8_t> file;
  for (int b = 1; b <= 42; ++b) {
    file.push_back(kBlockFileMarker);
    for (int cell : BlockCells(state, b)) file.push_back(uint8_t(cell));
  }
  return file;
}

std::vector<uint8_t> BlockFileOf(const json& state, int block) {
  std::vector<uint8_t> file{kBlockFileMarker};
  for (int cell : BlockCells(state, block)) file.push_back(uint8_t(cell));
  return file;
}

std::vector<std::string> Messages(const RecordResult& run) {
  std::vector<std::string> texts;
  for (const json& e : Events(run, "message")) texts.push_back(e["text"]);
  return texts;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool Shown(const RecordResult& run, const std::string& text) {
  const std::vector<std::string> texts = Messages(run);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The session of the issue: notes in Blocks 1 and 2, Block 2 saved as a
// block file and the Score as a Score file under new names, the Score saved
// again over its file, a change, both loaded back, the end Score saved, Exit.
Typing Session() {
  Typing t;
  t.press(key::kSpace, 2).press(key::kUp).press(key::kSpace);  // Voices 1 to 3 of Block 1
  t.press(key::kRight, 24);                                    // column 1 of Block 2
  t.press(key::kDown, 2).press(key::kSpace).with(key::kCtrl, key::kSpace);  // a sharp
  t.press(key::kF10).type("sb").type("two").press(key::kEnter);             // Save, Block: two.snd
  t.type("sd").type("song").press(key::kEnter);                             // Save, Data: song.qvs
  t.type("sd").press(key::kEnter).type("y");                                // again: overwrite? yes
  t.press(key::kEsc).press(key::kSpace);                                    // a change, unsaved
  t.press(key::kF10).type("ld").press(key::kEnter).type("y");  // Load Data: song, lose it? yes
  t.type("lb").type("two").press(key::kEnter);                 // Load Block: two.snd
  t.type("sd").type("final").press(key::kEnter);               // Save, Data: final.qvs
  t.type("q");                                                 // Exit: saved, no question
  return t;
}

TEST(HandsOn, ASessionSavesLoadsAndExitsWithTheFilesHoldingTheScore) {
  const TempDir dir;
  dir.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
  const RecordResult run = Record(HandsOnIn(dir.path, Session()));
  const json& s = run.state;
  ASSERT_FALSE(s["ended"].is_null()) << run.summary;
  EXPECT_EQ(s["ended"]["how"], "exit_item");
  EXPECT_EQ(s["ended"]["exit_code"], 0);
  EXPECT_EQ(s["mode"], "hands_on");
  EXPECT_EQ(s["score_saved"], true);
  EXPECT_EQ(s["script_bytes_taken"], 0) << "hands-on takes nothing from the script";

  // The notes: Voices 1 to 3 in Block 1, then Voices 4 and 5 in Block 2
  // (the second a sharp), and the Space after the second save lost by the
  // load.
  EXPECT_EQ(BlockCells(s, 1)[0], 27);
  EXPECT_EQ(BlockCells(s, 1)[24], 27);
  EXPECT_EQ(BlockCells(s, 1)[48], 28);
  EXPECT_EQ(BlockCells(s, 1)[120], 8);
  EXPECT_EQ(BlockCells(s, 2)[72], 25);
  EXPECT_EQ(BlockCells(s, 2)[96], 26) << "Ctrl+Space: the sharp above";
  EXPECT_EQ(BlockCells(s, 2)[0], 0);
  EXPECT_EQ(BlockCells(s, 2)[120], 8);
  for (int b = 3; b <= 42; ++b) EXPECT_TRUE(BlockEmpty(s, b)) << b;

  EXPECT_EQ(Entries(dir.path),
            (std::vector<std::string>{"final.qvs", "qvx.hlp", "song.qvs", "two.snd"}));
  EXPECT_TRUE(ReadBytes(dir / "final.qvs") == ScoreFileOf(s));
  EXPECT_TRUE(ReadBytes(dir / "song.qvs") == ScoreFileOf(s));
  EXPECT_TRUE(ReadBytes(dir / "two.snd") == BlockFileOf(s, 2));

  const std::vector<json> saves = Events(run, "save");
  ASSERT_EQ(saves.size(), 4u);
  for (const json& save : saves) EXPECT_EQ(save["saved"], true) << save;
  EXPECT_EQ(saves[0]["name"], "two.snd");
  EXPECT_EQ(saves[2]["name"], "song.qvs");
  EXPECT_TRUE(Shown(run, "  Overwrite  song ( Yes / No )?"));
  EXPECT_TRUE(Shown(run, "File is not saved. Continue ( Yes / No )?"));
  // Loading Block 2 after the Score asked nothing more: the Score was saved.
  int questions = 0;
  for (const std::string& text : Messages(run))
    questions += text == "File is not saved. Continue ( Yes / No )?";
  EXPECT_EQ(questions, 1);
}

// Save Block makes the Score saved only when the Block saved is all of it:
// no other Block holds a note or a rest.
TEST(HandsOn, SaveBlockMakesTheScoreSavedOnlyWhenNoOtherBlockHoldsAnything) {
  const struct {
    const char* what;
    int other_block;  // a note entered in this Block first (0: none)
    bool saved;
  } cases[] = {
      {"the current Block is the whole Score", 0, true},
      {"a note in the Block after", 2, false},
      {"a note in the Block before", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    Typing t;
    if (c.other_block == 2) t.press(key::kRight, 24).press(key::kSpace).press(key::kLeft, 25);
    if (c.other_block == 1) t.press(key::kSpace).press(key::kRight, 23);  // to Block 2
    t.press(key::kRight).press(key::kSpace);  // a note in the Block saved
    t.press(key::kF10).type("sb").type("one").press(key::kEnter).press(key::kEsc);
    const RecordResult run = Record(HandsOnIn(dir.path, t));
    ASSERT_EQ(Events(run, "save").size(), 1u);
    EXPECT_EQ(run.state["score_saved"], c.saved);
    EXPECT_TRUE(ReadBytes(dir / "one.snd") ==
                BlockFileOf(run.state, run.state["current_block"].get<int>()));
  }
}

// Load Data as Load Block does it: a name that does not exist empties the
// whole Score; a file that is no Score file (a block file, cut short) is
// "Bad file format!" with the warble, the Score as it was and the name
// asked for again, where Esc ends the load.
TEST(HandsOn, LoadDataOfAMissingOrBadFile) {
  const struct {
    const char* what;
    const char* name;
    bool emptied;
  } cases[] = {
      {"missing", "none", true},
      {"a block file", "blk", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    dir.write("blk.qvs", std::vector<uint8_t>(kBlockFileSize, kBlockFileMarker));
    Typing t;
    t.press(key::kSpace).press(key::kRight, 24).press(key::kSpace);  // Blocks 1 and 2
    t.press(key::kF10).type("ld").type(c.name).press(key::kEnter).type("y");
    if (!c.emptied) t.wait(1500).press(key::kEsc);
    t.press(key::kEsc);
    const RecordResult run = Record(HandsOnIn(dir.path, t));
    EXPECT_EQ(BlockEmpty(run.state, 1), c.emptied);
    EXPECT_EQ(BlockEmpty(run.state, 2), c.emptied);
    EXPECT_EQ(run.state["score_saved"], c.emptied) << "an empty Score loses nothing";
    EXPECT_EQ(Shown(run, "    Bad file format! "), !c.emptied);
    int entries = 0;
    for (const std::string& text : Messages(run)) entries += text == "ENTER  Filename:  ";
    EXPECT_EQ(entries, c.emptied ? 1 : 2);
  }
}

// Hands-on with an argument that is no option (quavex --edit --quiet): the
// cue tones are off, so a note entered and a Block saved sound no cue.
TEST(HandsOn, AnArgumentSwitchesTheCueTonesOff) {
  for (const bool cues_off : {false, true}) {
    SCOPED_TRACE(cues_off ? "--cues-off" : "cues on");
    const TempDir dir;
    Typing t;
    t.press(key::kSpace).press(key::kF10).type("sb").type("one").press(key::kEnter);
    RecordOptions o = HandsOnIn(dir.path, t);
    o.cues_off = cues_off;
    const RecordResult run = Record(o);
    EXPECT_EQ(run.state["sound_cues"], !cues_off);
    int tones = 0;
    for (const json& tone : Events(run, "tone")) tones += tone["hz"] != 0;
    EXPECT_EQ(tones == 0, cues_off) << tones;
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"one.snd"});
  }
}

// A save that cannot be done says why on the message line and waits for a
// key; the old file stays byte for byte, no temporary file is left, and the
// Score counts as unsaved, so that Exit asks.
TEST(HandsOn, ASaveThatFailsSaysWhyAndLeavesTheOldFileAsItWas) {
  const TempDir dir;
  dir.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
  std::filesystem::create_directory(dir / "song.qvs");  // a folder in the way
  const std::vector<uint8_t> old_block(kBlockFileSize, 0xFF);
  dir.write("old.snd", old_block);
  std::filesystem::permissions(
      dir / "old.snd", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  Typing t;
  t.press(key::kSpace);
  t.press(key::kF10).type("sd").type("song").press(key::kEnter).press(key::kSpace);
  t.type("sb").type("old").press(key::kEnter).press(key::kSpace);
  t.type("q").type("n");  // Exit asks: the Score is not saved
  const RecordResult run = Record(HandsOnIn(dir.path, t));
  const json& s = run.state;
  EXPECT_TRUE(s["ended"].is_null()) << "Exit was answered No";
  EXPECT_EQ(s["score_saved"], false);
  EXPECT_TRUE(Shown(run, " Not saved: song.qvs - a folder has this name  (a key)"));
  EXPECT_TRUE(Shown(run, " Not saved: old.snd - not allowed to write there  (a key)"));
  EXPECT_TRUE(Shown(run, "File is not saved. Continue ( Yes / No )?"));
  const std::vector<json> saves = Events(run, "save");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0]["saved"], false);
  EXPECT_EQ(saves[0]["error"], "Is a directory");
  EXPECT_EQ(saves[1]["error"], "Permission denied");
  EXPECT_TRUE(ReadBytes(dir / "old.snd") == old_block);
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"old.snd", "qvx.hlp", "song.qvs"}));
  EXPECT_TRUE(Entries(dir / "song.qvs").empty());
  // The failure's warning tone sounded, and the key after the message only
  // closed it: Space entered no note.
  EXPECT_EQ(BlockCells(s, 1)[24], 0);
}

// The key that closes a failure's message is taken whole: a special key
// leaves no scan code behind for the F10 menu, where PgDn's 81 would be 'Q'
// (Exit), Del's 83 'S' (Save) and Right's 77 a move of the highlight.
TEST(HandsOn, TheKeyThatClosesAFailuresMessageDoesNothingElse) {
  for (const uint8_t closing : {key::kSpace, key::kPgDn, key::kDel, key::kRight, key::kF10}) {
    SCOPED_TRACE(int(closing));
    const TempDir dir;
    std::filesystem::create_directory(dir / "song.qvs");
    Typing t;
    t.press(key::kSpace).press(key::kF10).type("sd").type("song").press(key::kEnter);
    t.press(closing).wait(1000);
    const RecordResult run = Record(HandsOnIn(dir.path, t));
    const std::vector<json> messages = Events(run, "message");
    ASSERT_GE(messages.size(), 2u);
    const json& failure = messages[messages.size() - 2];
    EXPECT_EQ(failure["text"], " Not saved: song.qvs - a folder has this name  (a key)");
    // The warning tone with it.
    bool warned = false;
    for (const json& tone : Events(run, "tone"))
      warned |= tone["hz"] == 1000 && tone["t_ms"].get<double>() >= failure["t_ms"].get<double>();
    EXPECT_TRUE(warned);
    // Back in the F10 menu, Save still highlighted, nothing else asked.
    EXPECT_EQ(messages.back()["text"],
              "block Select  block Insert  Save  Load  copy Voice copy Accord Play  Pal. Exit");
    EXPECT_EQ(messages.back()["from"], 28);
    EXPECT_TRUE(run.state["ended"].is_null());
  }
}

// A save over a file keeps what the user made of it: a link stays a link and
// the file it leads to takes the new bytes, and a file only its owner may
// read stays so.
TEST(HandsOn, ASaveOverALinkOrAPrivateFileKeepsThem) {
  namespace fs = std::filesystem;
  const TempDir dir;
  dir.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
  fs::create_directory(dir / "kept");
  dir.write("kept/tune.snd", std::vector<uint8_t>(kBlockFileSize, 0));
  fs::create_symlink("kept/tune.snd", dir / "tune.snd");
  dir.write("mine.qvs", std::vector<uint8_t>(kScoreFileSize, 0));
  for (const char* name : {"kept/tune.snd", "mine.qvs"})
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
  Typing t;
  t.press(key::kSpace).press(key::kF10);
  t.type("sb").type("tune").press(key::kEnter).type("y");  // overwrite? yes
  t.type("sd").type("mine").press(key::kEnter).type("y");
  const RecordResult run = Record(HandsOnIn(dir.path, t));
  ASSERT_EQ(Events(run, "save").size(), 2u);
  EXPECT_TRUE(fs::is_symlink(dir / "tune.snd"));
  EXPECT_TRUE(ReadBytes(dir / "kept/tune.snd") == BlockFileOf(run.state, 1));
  EXPECT_TRUE(ReadBytes(dir / "mine.qvs") == ScoreFileOf(run.state));
  for (const char* name : {"kept/tune.snd", "mine.qvs"})
    EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << name;
  EXPECT_EQ(Entries(dir.path),
            (std::vector<std::string>{"kept", "mine.qvs", "qvx.hlp", "tune.snd"}));
  EXPECT_EQ(Entries(dir / "kept"), std::vector<std::string>{"tune.snd"});
}

// The disk itself refuses: full, or mounted read-only. The recorder runs on
// a small file system of its own (a mount namespace), where the old file
// and the listing are copied out for the test to see.
TEST(HandsOn, ASaveToAFullOrReadOnlyDiskLeavesTheOldFileAsItWas) {
  const std::string prefix = PrivateMountPrefix();
  if (prefix.empty()) GTEST_SKIP() << "no mount namespace: the full and read-only disks untried";
  Typing t;
  t.press(key::kSpace).press(key::kF10).type("sd").type("song").press(key::kEnter).type("y");
  t.press(key::kSpace).press(key::kEsc);
  const struct {
    const char* what;
    int kilobytes;
    bool read_only;
    const char* message;
  } disks[] = {
      // The help file and the old Score file fill it: 12 and 8 KB.
      {"a full disk", 20, false, " Not saved: song.qvs - the disk is full  (a key)"},
      {"a read-only disk", 64, true, " Not saved: song.qvs - the disk is read-only  (a key)"},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.what);
    const TempDir dir, seen;
    dir.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
    const std::vector<uint8_t> old_score(kScoreFileSize, 0);  // not even a Score file
    dir.write("song.qvs", old_score);
    seen.write_text("keys.txt", t.text());
    std::filesystem::create_directory(seen / "files");
    const std::string inside = OwnFileSystem(dir.path, disk.kilobytes, disk.read_only) + "; " +
                               QX_BINARY_DIR + "/quavex-record --edit --dir " + dir.path +
                               " --input " + seen / "keys.txt" + " --log " + seen / "log.jsonl" +
                               " --state " + seen / "state.json" + " >/dev/null; cp -a " +
                               dir.path + "/. " + seen / "files";
    ASSERT_EQ(RunCommand(prefix + " sh -c '" + inside + "'").status, 0);
    EXPECT_EQ(Entries(seen / "files"), (std::vector<std::string>{"qvx.hlp", "song.qvs"}));
    EXPECT_TRUE(ReadBytes(seen / "files/song.qvs") == old_score);
    bool said = false;
    for (const std::string& line : SplitLines(ReadText(seen / "log.jsonl"))) {
      const json event = json::parse(line);
      said |= event["event"] == "message" && event["text"] == disk.message;
    }
    EXPECT_TRUE(said) << disk.message;
    EXPECT_EQ(json::parse(ReadText(seen / "state.json"))["score_saved"], false);
  }
}

// F9 shows the help page of the dialog that is reading keys, hands-on
// mode's own (page 20 + the context); a key closes it and is taken by it.
TEST(HandsOn, F9ShowsTheHelpOfTheDialogReadingAndAKeyClosesIt) {
  const TempDir dir;
  dir.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
  Typing t;
  t.press(key::kF9).wait(3000).press(key::kRight);  // the editor's page, closed by Right
  t.press(key::kF10).type("sb").press(key::kF9).wait(3000).type("x");  // the file name's
  t.type("ab").press(key::kEnter).press(key::kEsc);
  // The tempo dialog's page at its first key read too, F9 being the first
  // key the dialog would read.
  t.press(key::kEsc).type("t").press(key::kF9).wait(3000).type("x").press(key::kEsc);
  const RecordResult run = Record(HandsOnIn(dir.path, t));
  const std::vector<json> pages = Events(run, "help_page");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0]["page"], 24);
  EXPECT_EQ(pages[0]["lines"], 21);
  EXPECT_EQ(pages[1]["page"], 25);
  EXPECT_GT(pages[1]["lines"], 5);
  EXPECT_EQ(pages[2]["page"], 28);
  EXPECT_EQ(run.state["current_column"], 1) << "the Right that closed the page moved nothing";
  EXPECT_EQ(run.state["current_file_name"], "ab") << "nor did the x type anything";
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"ab.snd", "qvx.hlp"}));
}

// The mixer calls that play Accords of the Score (not previews, not cues):
// the units of each, in order, from the first key event on.
std::vector<int> AccordsPlayed(const RecordResult& run, double from_ms) {
  std::vector<int> units;
  for (const json& mix : Events(run, "mix"))
    if (mix["t_ms"].get<double>() >= from_ms && mix["tempo"] != 2560) units.push_back(mix["units"]);
  return units;
}

// Play in the F10 menu traces every Block from Block 1 to the last that
// holds an Accord, the cursor following into each; Esc held stops it.
TEST(HandsOn, PlayTracesTheWholeScoreBlockByBlock) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "Esc" : "to the end");
    const TempDir dir;
    Typing t;
    t.press(key::kSpace).press(key::kRight).with(key::kCtrl, 46).press(key::kSpace);  // two
    t.press(key::kRight, 47).press(key::kSpace);  // one Accord in Block 3, none in Block 2
    t.press(key::kF10);
    const double play = t.now_ms();
    t.type("p");
    if (stopped) t.hold(key::kEsc, 400);
    t.wait(3000).press(key::kEsc);
    const RecordResult run = Record(HandsOnIn(dir.path, t));
    const json& s = run.state;
    if (stopped) {
      EXPECT_EQ(AccordsPlayed(run, play), std::vector<int>{4});
      EXPECT_EQ(s["current_block"], 1);
    } else {
      // Block 1's eighth and, after Ctrl+C (a longer note value), its dotted
      // eighth, then Block 3's dotted eighth.
      EXPECT_EQ(AccordsPlayed(run, play), (std::vector<int>{4, 6, 6}));
      EXPECT_EQ(s["current_block"], 3);
      EXPECT_EQ(s["current_column"], 1);
    }
    EXPECT_TRUE(Shown(run, " T R A C I N G    press ESC to interrupt "));
  }
}

// Held keys are those the keyboard hook sees down: Alt plays the Accord
// under the cursor while it is held and each one the cursor reaches; "1"
// held with Up pressed moves every note a semitone up, a step for a tap and
// steps at a steady pace while Up is held.
TEST(HandsOn, HeldKeysPlayAndTranspose) {
  const TempDir dir;
  Typing t;
  t.press(key::kSpace).press(key::kRight).press(key::kSpace).press(key::kLeft);
  const double alt = t.now_ms();
  t.with(key::kAlt, key::kRight);  // Alt down over the Right: both Accords play
  t.wait(1000);
  const RecordResult before = Record(HandsOnIn(dir.path, t));
  // Alt is down for the first Accord (which plays once, as Alt is up again
  // before it ends) and for the Right typed with it: the Accord reached
  // plays, once.
  std::vector<int> voices;  // the Voice of each Accord played
  for (const json& mix : Events(before, "mix"))
    if (mix["t_ms"].get<double>() >= alt && mix["tempo"] != 2560)
      voices.push_back(mix["increments"][0] != 0 ? 1 : 2);
  EXPECT_EQ(voices, (std::vector<int>{1, 2}));
  EXPECT_EQ(before.state["current_column"], 2);
  Typing tap = t;
  tap.with(key::kOne, key::kUp).wait(500);
  const RecordResult one = Record(HandsOnIn(dir.path, tap));
  EXPECT_EQ(BlockCells(one.state, 1)[0], BlockCells(before.state, 1)[0] + 1);
  EXPECT_EQ(BlockCells(one.state, 1)[25], BlockCells(before.state, 1)[25] + 1);
  EXPECT_EQ(one.state["score_saved"], false);

  // Alt held for a second: the Accord under the cursor again and again.
  Typing long_alt = t;
  const double from = long_alt.now_ms();
  long_alt.hold(key::kAlt, 1000);
  EXPECT_GE(AccordsPlayed(Record(HandsOnIn(dir.path, long_alt)), from).size(), 3u);

  // Up held for a second with "1": a step each 200 ms or so (the time a
  // step takes); the Up keys it typed move no cursor afterwards.
  Typing steps = t;
  steps.hold(key::kUp, 1000, key::kOne).wait(500);
  const RecordResult stepped = Record(HandsOnIn(dir.path, steps));
  const int semitones = BlockCells(stepped.state, 1)[0] - BlockCells(before.state, 1)[0];
  EXPECT_GE(semitones, 4);
  EXPECT_LE(semitones, 6);
  EXPECT_EQ(stepped.state["pitch_cursor"], before.state["pitch_cursor"]);

  Typing held = t;
  held.press(key::kOne);  // only "1": no step
  const RecordResult none = Record(HandsOnIn(dir.path, held));
  EXPECT_EQ(BlockCells(none.state, 1)[0], BlockCells(before.state, 1)[0]);
  EXPECT_EQ(none.state["current_column"], before.state["current_column"]);
}

// The window's host, as far as its closing goes: asks for the end at given
// times, as a click on the close button does.
class ClosingHost : public HeadlessHost {
 public:
  explicit ClosingHost(std::vector<double> close_ms) : close_ms_(std::move(close_ms)) {}
  void on_time(Machine& machine) override {
    HeadlessHost::on_time(machine);
    while (next_ < close_ms_.size() && machine.now_ms() >= close_ms_[next_]) {
      ++next_;
      machine.request_close();
    }
  }

 private:
  std::vector<double> close_ms_;
  size_t next_ = 0;
};

// Hands-on, a close of the window asks about an unsaved Score first (No
// goes on where it was, the dialog's line back on the screen); with the
// Score saved, or at a second close while the question is up, it ends.
TEST(HandsOn, ClosingTheWindowAsksAboutAnUnsavedScoreFirst) {
  const TempDir dir;
  struct Case {
    const char* what;
    bool change;                 // a note entered first: the Score is not saved
    std::vector<double> closes;  // times of the close requests
    const char* answer;          // typed after the first close
    bool ends;
  };
  const Case cases[] = {
      {"saved: it ends at once", false, {9000}, "", true},
      {"unsaved, No: it goes on", true, {9000}, "n", false},
      {"unsaved, Yes: it ends", true, {9000}, "y", true},
      {"unsaved, a second close: it ends", true, {9000, 9500}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClosingHost host(c.closes);
    Typing t;
    t.press(key::kF10).type("s");  // in the Save menu when the close comes
    if (c.change) t.press(key::kEsc).press(key::kEsc).press(key::kSpace).press(key::kF10).type("s");
    t.wait(9300 - t.now_ms()).type(c.answer).press(key::kRight);
    host.play(t.keys().data(), t.keys().size());
    ProgramRig rig(
        RigStart::Fresh,
        {.data_dir = QX_DATA_DIR, .stop_at_ms = 12000, .host = &host, .mode = Mode::HandsOn});
    bool limit = false;
    try {
      RunProgram(rig.q());
    } catch (const RecordingLimit&) {
      limit = true;
    }
    EXPECT_EQ(limit, !c.ends);
    if (c.ends) {
      ASSERT_EQ(rig.log.ends.size(), 1u);
      EXPECT_EQ(rig.log.ends[0].how, "window_closed");
      EXPECT_EQ(rig.log.ends[0].exit_code, 0);
    }
    const auto asked = rig.log.messages_with("File is not saved. Continue ( Yes / No )?");
    EXPECT_EQ(asked.empty(), !c.change);
    if (!c.ends) {
      // Back in the Save menu: Right moved its highlight from Data to Pascal.
      EXPECT_EQ(rig.log.message_texts().back(),
                rig.log.messages_with(rig.log.message_texts().back())[0].text);
      EXPECT_EQ(rig.log.messages.back().from, 21);
      EXPECT_EQ(rig.q().HelpContext, 10);
    }
  }
}

// A close is answered at once wherever the program is waiting: during a
// help page (not after its 15 s), the page goes and the question comes, or
// the end with nothing unsaved; during the title it ends, as nothing can be
// unsaved before the editor reads its first key.
TEST(HandsOn, ACloseDuringAHelpPageOrTheTitleIsAnsweredAtOnce) {
  const struct {
    const char* what;
    bool change;  // a note entered first
    bool help;    // F9 before the close
    double close_ms;
  } cases[] = {
      {"a help page, saved", false, true, 10000},
      {"a help page, unsaved", true, true, 10000},
      {"the title", false, false, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClosingHost host({c.close_ms});
    Typing t;
    if (c.change) t.press(key::kSpace);
    if (c.help) t.press(key::kF9);
    host.play(t.keys().data(), t.keys().size());
    ProgramRig rig(
        RigStart::Fresh,
        {.data_dir = QX_DATA_DIR, .stop_at_ms = 12500, .host = &host, .mode = Mode::HandsOn});
    bool limit = false;
    try {
      RunProgram(rig.q());
    } catch (const RecordingLimit&) {
      limit = true;
    }
    EXPECT_EQ(rig.log.help_pages.size(), c.help ? 1u : 0u);
    EXPECT_EQ(limit, c.change) << "the question waits for its answer";
    EXPECT_EQ(rig.log.messages_with("File is not saved. Continue ( Yes / No )?").size(),
              c.change ? 1u : 0u);
    if (!c.change) {
      ASSERT_EQ(rig.log.ends.size(), 1u);
      EXPECT_EQ(rig.log.ends[0].how, "window_closed");
      EXPECT_LT(rig.m().now_ms(), c.close_ms + 1000);
    }
  }
}

// The question takes the message line for a moment; after No the dialog
// that was reading has its line back as it was, here the file name entry,
// which draws its line only when it begins.
TEST(HandsOn, AfterTheCloseQuestionTheDialogHasItsLineBack) {
  std::vector<uint8_t> lines[2];
  for (int closed = 0; closed < 2; ++closed) {
    ClosingHost host(closed ? std::vector<double>{9000} : std::vector<double>{});
    Typing t;
    t.press(key::kSpace).press(key::kF10).type("sb").type("ab");
    t.wait(9300 - t.now_ms());
    if (closed) t.type("n");
    host.play(t.keys().data(), t.keys().size());
    ProgramRig rig(
        RigStart::Fresh,
        {.data_dir = QX_DATA_DIR, .stop_at_ms = 11000, .host = &host, .mode = Mode::HandsOn});
    EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
    EXPECT_EQ(rig.log.messages_with("File is not saved. Continue ( Yes / No )?").size(),
              size_t(closed));
    const std::vector<uint8_t> page = rig.page(1);
    lines[closed].assign(page.begin(), page.begin() + 640 * 10);
  }
  EXPECT_TRUE(lines[0] == lines[1]);
}

// A stop signal to hands-on mode with the Score unsaved: the Score first,
// as a Score file under a new name (never over a file), standard error
// saying where; saved, nothing is written.
TEST(HandsOn, AStopSignalWritesAnUnsavedScoreUnderANewNameFirst) {
  const TempDir dir;
  dir.write_text("rescue1.qvs", "someone else's");
  struct Case {
    bool saved;
    std::vector<std::string> files;
    std::string said;
  };
  const Case cases[] = {
      {true, {"rescue1.qvs"}, ""},
      {false,
       {"rescue1.qvs", "rescue2.qvs"},
       "quavex: the Score was not saved: it is written to rescue2.qvs\n"},
  };
  for (const Case& c : cases) {
    ProgramRig rig(RigStart::OnScreen,
                   {.data_dir = QX_DATA_DIR, .mode = Mode::HandsOn, .work_dir = dir.path});
    rig.set_accord(3, 5, 8, {30, 0, 42});
    rig.q().score.ScoreSaved = c.saved;
    testing::internal::CaptureStderr();
    EXPECT_EQ(EndBySignal(rig.q(), SIGTERM), 143);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(Entries(dir.path), c.files);
    EXPECT_EQ(ReadText(dir / "rescue1.qvs"), "someone else's");
    EXPECT_EQ(rig.log.ends.back().how, "signal");
  }
  const std::vector<uint8_t> rescued = ReadBytes(dir / "rescue2.qvs");
  ASSERT_EQ(rescued.size(), kScoreFileSize);
  EXPECT_EQ(rescued[2 * kBlockFileSize + 1 + 4], 30);       // Block 3, Voice 1, column 5
  EXPECT_EQ(rescued[2 * kBlockFileSize + 1 + 48 + 4], 42);  // Voice 3
  EXPECT_EQ(rescued[2 * kBlockFileSize + 1 + 120 + 4], 8);  // its duration
  EXPECT_EQ(CheckScoreFile(rescued.data(), rescued.size()), BlockFileCheck::Good);
}

// A Score to begin with (a share link's): there when the editor first reads
// a key, on the screen, and saved (nothing would be lost by Exit).
TEST(HandsOn, AStartScoreIsTheScoreFromTheStart) {
  std::vector<uint8_t> file(kScoreFileSize, 0);
  for (int b = 0; b < 42; ++b) file[size_t(b) * kBlockFileSize] = kBlockFileMarker;
  file[1] = 28;                            // Block 1, Voice 1, column 1: C4
  file[1 + 120] = 6;                       // a quarter
  file[kBlockFileSize * 5 + 1 + 121] = 2;  // Block 6 column 2: a whole rest
  ASSERT_EQ(CheckScoreFile(file.data(), file.size()), BlockFileCheck::Good);
  ProgramRig rig(RigStart::Fresh,
                 {.data_dir = QX_DATA_DIR, .stop_at_ms = 7000, .mode = Mode::HandsOn});
  rig.q().start_score = file.data();
  EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
  EXPECT_EQ(rig.q().score.cell(1, 1, 1), 28);
  EXPECT_EQ(rig.q().score.cell(6, 6, 2), 2);
  EXPECT_TRUE(rig.q().score.ScoreSaved);
  // The note's head on the staff (C4's head at y 120, column 1 at x 42..)
  // and Block 6's column in the overview map, in colour 4.
  EXPECT_EQ(rig.pixel(1, 25 + 18, 122), 2);
  EXPECT_EQ(rig.pixel(1, 25 * 5 + 5 + 2, 215), 4);
}

}  // namespace
}  // namespace qx::test
