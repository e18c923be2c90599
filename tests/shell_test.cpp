// SPDX-License-Identifier: MIT
// The key reader, the DemoScript, the start-up order and the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/key_source.h"
#include "core/keys.h"
#include "core/program_end.h"
#include "platform/hosts/headless_host.h"
#include "platform/machine/machine.h"
#include "score/score_model.h"
#include "screen/messages.h"
#include "shell/demo_script.h"
#include "shell/key_reader.h"
#include "shell/main_loop.h"
#include "sound/mixer.h"
#include "sound/pitch.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

using test::EventLog;
using test::ProgramRig;
using test::RigStart;

// Runs the action and hands back the ProgramEnd it throws, so that a test can look at the exit
// code and reason after the stack has unwound. An exception of another type passes straight
// through to the test framework.
ProgramEnd EndOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the program did not end";
  // The exit code -1 matches neither the 0 nor the 1 that the callers expect, and the reason is an
  // empty string and not null, so string comparisons on it still work.
  return {-1, ""};
}

// ---- the DemoScript ---------------------------------------------------------

// The script as a list of keys, expanded here by its own small parser.
constexpr const char* kScriptList =
    "[3], Down ×13, Space, Up ×7, Space, Up ×9, Space, Up ×2, Space, Up ×3, Space, PgDn, Right, "
    "[2] ×3, Space, Up ×7, Space, Up ×8, Space, Up ×2, Space, Up, Space, PgDn, Right, [3] ×4, "
    "Space, Up ×7, Space, Up ×7, Space, Up ×2, Space, Up ×2, Space, PgDn, Right, Up ×2, Space, "
    "Up ×7, Space, Up ×5, Space, Up ×4, Space, Up ×3, Space, PgDn, [2], Enter, Right, Up, Space, "
    "Up ×7, Space, Up ×4, Space, Up ×3, Space, Up ×2, Space, PgDn, Right, [2] ×3, Down, Space, "
    "Up ×7, Space, Up ×5, Space, [29], Up ×4, Space, Up, Space, PgDn, Right, [3] ×6, Down, "
    "Space, Up ×7, Space, Up ×7, Space, Up ×2, Space, Up ×2, Space, [2] ×3, Right, Up, Space, "
    "Down ×2, Space, Down, Space, Down ×6, Space, Down ×7, Space, [2] ×3, Right, Up, Space, "
    "Up ×7, Space, Up ×5, Space, Up, Space, Up ×3, Space, [3] ×4, Right, Down, Space, Down ×2, "
    "Space, Down, Space, Down ×6, Space, Down ×7, Space, Right ×3, Up ×2, Left ×3, Ins, Space, "
    "Up ×7, Space, Up ×4, Space, Up, Space, Up ×4, Space, [2] ×2, Home, F10, Left ×4, Enter ×2, "
    "Right ×11, Enter, Esc, End, Left, F1, Space, Right, Up, Space, Down ×2, Space, Down ×3, "
    "Space, Down ×11, Space, Down ×7, Space, Right, [3] ×4, Up ×7, Space, Up ×7, Space, Up ×2, "
    "Space, Up ×2, Space, Up ×3, Space, Enter, \"t\", Left ×4, Down ×4, Esc, Enter, F10, "
    "Right ×2, Enter, help+Esc, Right, Enter, Right, Enter, \"g\", \"a\", \"u\", \"d\", \"e\", "
    "\"a\", \"m\", \"u\", Enter ×2, Esc, Home, Down ×8, [2] ×4, \"t\", Right ×4, Up ×4, Esc";

// Splits the list at ", ", takes an optional repeat count off each item and appends the item's
// bytes that many times. "Down ×13" becomes the pair 0, 80 thirteen times, 26 bytes, while "[3]"
// becomes the single byte 3.
std::vector<uint8_t> ExpandList(const std::string& list) {
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> names = {
      {"Space", {32}},   {"Enter", {13}},   {"Esc", {27}},          {"[2]", {2}},
      {"[3]", {3}},      {"[29]", {29}},    {"help+Esc", {69, 27}}, {"Up", {0, 72}},
      {"Down", {0, 80}}, {"Left", {0, 75}}, {"Right", {0, 77}},     {"Home", {0, 71}},
      {"End", {0, 79}},  {"PgDn", {0, 81}}, {"Ins", {0, 82}},       {"F1", {0, 59}},
      {"F10", {0, 68}}};
  std::vector<uint8_t> out;
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(", ", at);
    // The last item has no separator after it, so it runs to the end of the list. The step of 2
    // below then puts the position past the end and the loop stops.
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(at, comma - at);
    at = comma + 2;
    int count = 1;
    const size_t times = item.find(" ×");
    if (times != std::string::npos) {
      // The length of the mark is measured because the multiplication sign takes more than one
      // byte in UTF-8. A fixed step of two characters would leave stoi looking at half a sign.
      count = std::stoi(item.substr(times + std::strlen(" ×")));
      item = item.substr(0, times);
    }
    std::vector<uint8_t> bytes;
    // A quoted letter such as "t" has three characters and gives its own character code, here 116.
    // Names like "[2]" and "Esc" are also three long, so the opening quote is what sets a letter
    // apart.
    if (item.size() == 3 && item[0] == '"') bytes = {uint8_t(item[1])};
    for (const auto& [name, code] : names)
      if (name == item) bytes = code;
    // An unknown name adds no bytes, which would shift every later position, so the item is
    // reported here, where its name is still known.
    EXPECT_FALSE(bytes.empty()) << "unknown key " << item;
    for (int i = 0; i < count; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

TEST(DemoScript, IsTheListOfKeysByteForByte) {
  const std::vector<uint8_t> expected = ExpandList(kScriptList);
  // The length has to be right before the loop runs, because the loop uses the expected list's
  // size to index DemoScript.
  ASSERT_EQ(expected.size(), 798u);
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(DemoScript[i], expected[i]) << "position " << i;
}

TEST(DemoScript, IsMadeOfWholeKeysWithOneHeldCtrlAndOneHelpPage) {
  EXPECT_EQ(sizeof DemoScript, 798u);
  // These are the list's first three keys: [3], then two of the thirteen Downs at two bytes each.
  const uint8_t start[] = {3, 0, 80, 0, 80};
  EXPECT_EQ(std::memcmp(DemoScript, start, sizeof start), 0);

  // Walk key by key: a special key and a help prefix take the next byte with them.
  int held_ctrl = 0, help = 0;
  // The index moves by whole keys, so the second byte of a special key is not mistaken for a key
  // of its own. For 0, 80 it goes from the 0 directly to the byte after the 80.
  size_t i = 0;
  while (i < 798) {
    const uint8_t b = DemoScript[i];
    // Looking one byte back stays inside the array, because the script opens with 3 and so a 29
    // cannot stand at index 0.
    if (b == 29) {
      ++held_ctrl;
      EXPECT_EQ(DemoScript[i - 1], 32) << "the held Ctrl follows a Space";
    }
    if (b == kHelpPrefix) {
      ++help;
      EXPECT_EQ(DemoScript[i + 1], 27);
    }
    i += (b == 0 || b == kHelpPrefix) ? 2 : 1;
  }
  // If the script ended in a lone 0 or help prefix, the last step of two would leave the index at
  // 799.
  EXPECT_EQ(i, 798u) << "the last key is whole";
  EXPECT_EQ(held_ctrl, 1);
  EXPECT_EQ(help, 1);
  // The length is passed explicitly because the script is full of zero bytes, the first at index
  // 1. Built as a C string it would end after one character.
  const std::string bytes(reinterpret_cast<const char*>(DemoScript), 798);
  EXPECT_NE(bytes.find("gaudeamu\r\r\x1b"), std::string::npos);
}

// ---- the key reader -----------------------------------------------------------

TEST(KeyReader, WrapsAfterTheLastByteAndKeepsTheState) {
  ProgramRig r;
  r.q().score.cell(3, 2, 7) = 40;
  r.q().score.CurrentBlock = 3;
  // Setting the position by hand puts the wrap one read away and does not count as taking bytes,
  // so the totals below cover just the two NextKey calls.
  r.q().key_reader.ScriptPosition = 797;
  EXPECT_EQ(NextKey(r.q()), DemoScript[797]);
  EXPECT_EQ(r.q().key_reader.ScriptPosition, 0);
  EXPECT_EQ(NextKey(r.q()), 3);
  EXPECT_EQ(r.q().key_reader.ScriptPosition, 1);
  EXPECT_EQ(r.q().key_reader.script_bytes_taken, 2u);
  // Passing the end counts as one new start of the script, while the score and the current block
  // stay as they were. The demo therefore goes on with whatever it has entered so far.
  EXPECT_EQ(r.q().key_reader.script_starts, 1u);
  EXPECT_EQ(r.q().score.cell(3, 2, 7), 40);
  EXPECT_EQ(r.q().score.CurrentBlock, 3);

  // KeyHeld's advance wraps the same way.
  r.q().key_reader.ScriptPosition = 797;
  EXPECT_TRUE(KeyHeld(r.q(), DemoScript[797]));
  EXPECT_EQ(r.q().key_reader.ScriptPosition, 0);

  // Each log entry holds the position the byte was taken from, before the advance: 797 for the
  // first read and 0 for the one after the wrap. A byte taken by KeyHeld is logged too, with its
  // scan code.
  const std::vector<EventLog::Key>& keys = r.log.keys;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].position, 797);
  EXPECT_EQ(keys[1].position, 0);
  EXPECT_EQ(keys[2].by, "key_held");
  EXPECT_EQ(keys[2].scan, DemoScript[797]);
}

TEST(KeyReader, NextKeyPausesTenMillisecondsAndKeyHeldNotAtAll) {
  ProgramRig r;
  r.play({'a', 56});
  const uint64_t t0 = r.m().now_ticks();
  NextKey(r.q());
  // A hundredth of the tick rate is ten milliseconds, whatever rate the machine's clock runs at.
  EXPECT_EQ(r.m().now_ticks() - t0, r.m().ticks_per_second() / 100);
  const uint64_t t1 = r.m().now_ticks();
  // Both outcomes are timed together, a match that takes the byte and a miss that leaves it, since
  // callers poll KeyHeld and neither result may slow them down.
  EXPECT_TRUE(KeyHeld(r.q(), 56));
  EXPECT_FALSE(KeyHeld(r.q(), 56));
  EXPECT_EQ(r.m().now_ticks(), t1);
}

// KeyHeld compares the scan code with the byte at the current position and does not search
// further. In the second case 56 is one place ahead and still counts as not held.
TEST(KeyReader, KeyHeldConsumesOnlyAMatchingByte) {
  struct Case {
    std::vector<uint8_t> script;
    uint8_t scan;
    bool held;
    uint16_t position_after;
    uint8_t next_key;  // what NextKey then delivers
  };
  const Case cases[] = {
      {{56, 'x'}, 56, true, 1, 'x'},
      {{'x', 56}, 56, false, 0, 'x'},    // Alt not held: the key stays for NextKey
      {{32, 29, 'y'}, 1, false, 0, 32},  // Esc tested, nothing taken
      {{29, 'y'}, 29, true, 1, 'y'},
  };
  for (const Case& c : cases) {
    ProgramRig r;
    r.play(c.script);
    EXPECT_EQ(KeyHeld(r.q(), c.scan), c.held) << int(c.script[0]);
    EXPECT_EQ(r.q().key_reader.ScriptPosition, c.position_after);
    EXPECT_EQ(r.q().key_reader.script_bytes_taken, c.held ? 1u : 0u);
    // Reading on with NextKey shows where the script really stands: after a match it gives the
    // following byte, after a miss the very byte that was tested.
    EXPECT_EQ(NextKey(r.q()), c.next_key);
  }
}

// One NextKey call takes both the prefix and the key behind it, shows the page for HelpContext,
// and returns the key. The caller sees 27 and has no sign that a page was up.
TEST(KeyReader, HelpPrefixShowsThePageOfTheContextThenDeliversTheKey) {
  ProgramRig r(RigStart::OnScreen);
  r.play({kHelpPrefix, 27, 'x'});
  r.q().HelpContext = 10;
  EXPECT_EQ(NextKey(r.q()), 27);
  EXPECT_EQ(r.q().key_reader.ScriptPosition, 2);
  EXPECT_EQ(r.q().HelpContext, 10);

  // Other events are dropped so that just the relative order of keys and pages remains. The key
  // after the prefix is taken from the script before the page appears, hence two keys and then the
  // page.
  std::vector<std::string> order;
  for (const std::string& kind : r.log.kinds)
    if (kind == "key" || kind == "help_page") order.push_back(kind);
  EXPECT_EQ(order, (std::vector<std::string>{"key", "key", "help_page"}));
  ASSERT_EQ(r.log.keys.size(), 2u);
  const EventLog::Key& prefix = r.log.keys[0];
  const EventLog::Key& key = r.log.keys[1];
  EXPECT_EQ(prefix.by, "help_prefix");
  EXPECT_EQ(prefix.code, kHelpPrefix);
  EXPECT_EQ(key.by, "next_key");
  EXPECT_EQ(key.code, 27);
  EXPECT_EQ(key.position, 1);
  ASSERT_EQ(r.log.help_pages.size(), 1u);
  EXPECT_EQ(r.log.help_pages[0].page, 10);
  // With no real key the page stays about 15 seconds.
  EXPECT_GT(r.m().now_ms(), 15000.0);
}

TEST(KeyReader, ARealKeyEndsTheProgramAtEveryReaderCall) {
  // All three ways of asking for a key must notice the real keyboard, including KeyHeld and
  // KeyWaiting, which may be called without a NextKey nearby.
  const std::function<void(Quavex&)> reads[] = {
      [](Quavex& q) { NextKey(q); },
      [](Quavex& q) { KeyHeld(q, 56); },
      [](Quavex& q) { KeyWaiting(q); },
  };
  for (const auto& read : reads) {
    // Each reader gets a new rig, because ending the program takes down the graphics and the hook
    // that the next round needs.
    ProgramRig r(RigStart::OnScreen);
    // The script still has keys to give, so the end can be put down to the real key and not to a
    // lack of input.
    r.play({'x', 'y'});
    InstallKeyboardHook(r.q());
    r.m().key_event(30);  // "A" pressed
    r.m().sync();
    EXPECT_EQ(r.q().KeyDownTable[30], 1);
    const ProgramEnd end = EndOf([&] { read(r.q()); });
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_STREQ(end.how, "user_stop");
    EXPECT_FALSE(r.m().in_graphics());
    EXPECT_FALSE(r.q().keyboard_hook_installed);
    EXPECT_TRUE(r.m().key_waiting()) << "the key stays in the buffer";
  }
}

// Shift does not count as a real key that ends the demo. Its press and release move one table
// entry, and the script goes on delivering its keys around them.
TEST(KeyReader, ShiftAloneOnlyMovesTheKeyDownTable) {
  ProgramRig r;
  r.play({'x', 'y'});
  InstallKeyboardHook(r.q());
  r.m().key_event(42);  // left Shift
  r.m().sync();
  EXPECT_EQ(r.q().KeyDownTable[42], 1);
  EXPECT_TRUE(KeyWaiting(r.q()));
  EXPECT_EQ(NextKey(r.q()), 'x');
  // The release code is the press code with the top bit set, 42 + 128 = 170. It clears entry 42
  // and not an entry of its own.
  r.m().key_event(42 | 128);
  r.m().sync();
  EXPECT_EQ(r.q().KeyDownTable[42], 0);
  EXPECT_EQ(NextKey(r.q()), 'y');
  RemoveKeyboardHook(r.q());
  EXPECT_FALSE(r.q().keyboard_hook_installed);
}

TEST(KeyReader, InstallingTheHookClearsTheTable) {
  ProgramRig r;
  // Stale entries are planted at 56 and at 128, so a clear that stopped at the 128 plain scan
  // codes, 0 to 127, would be caught.
  r.q().KeyDownTable[56] = 1;
  r.q().KeyDownTable[128] = 1;
  InstallKeyboardHook(r.q());
  EXPECT_EQ(r.q().KeyDownTable[56], 0);
  EXPECT_EQ(r.q().KeyDownTable[128], 0);
  EXPECT_TRUE(r.q().keyboard_hook_installed);
  // Interrupts have to be on again once the hook is in place, or no key event could reach it.
  EXPECT_TRUE(r.m().interrupts_enabled());
}

// ---- another key source ------------------------------------------------------

// Keys from a list and held keys from a set, as a reader other than the
// script's would give them.
class ListedKeys final : public KeySource {
 public:
  ListedKeys(std::vector<uint8_t> keys, std::vector<uint8_t> held)
      : keys_(std::move(keys)), held_(std::move(held)) {}
  // The checked access throws when the list has run out, so code that reads one key too many fails
  // the test and does not pick up stray memory.
  uint8_t next_key(Quavex&) override { return keys_.at(next_++); }
  bool key_held(Quavex&, uint8_t scan_code) override {
    // The code is noted before the answer is worked out, so misses are recorded as well and the
    // test can see who asked for what, and in which order. A held key stays held here, unlike a
    // script byte, which a match uses up.
    tested.push_back(scan_code);
    return std::find(held_.begin(), held_.end(), scan_code) != held_.end();
  }
  bool key_waiting(Quavex&) override { return next_ < keys_.size(); }
  std::vector<uint8_t> tested;

 private:
  std::vector<uint8_t> keys_, held_;
  // Index of the next key to deliver. next_key moves it on, and key_waiting compares it with the
  // list's length.
  size_t next_ = 0;
};

TEST(KeySource, AnInstalledSourceFeedsTheMainLoopAndTheDialogsInsteadOfTheScript) {
  ProgramRig r(RigStart::Playing);
  // Up, then a Space with Ctrl held: D4 becomes D sharp 4 in Voice 1.
  ListedKeys source({0, scan::kUp, keys::kSpace, 0, scan::kRight}, {scan::kCtrl});
  // From here every key question goes through this pointer, so the main loop and the dialogs need
  // no change to take their keys from elsewhere.
  r.q().keys = &source;
  r.q().score.PitchCursor = 28;  // C4, one natural below D4
  // The first iteration takes 0 and Up, moving the pitch from 28 to 30. The second takes the Space
  // and, with Ctrl held, enters 30 + 1 = 31. That leaves the Right key for ReadKeyValue.
  MainLoopIteration(r.q());
  MainLoopIteration(r.q());
  EXPECT_EQ(r.q().score.pitch(1, 1), 31) << "the sharp came from the source's held Ctrl";
  EXPECT_EQ(ReadKeyValue(r.q()), scan::kRight) << "an extended key's 0 is passed over";
  EXPECT_FALSE(KeyWaiting(r.q()));
  // Every iteration asks the source about Alt; the note entry about Ctrl.
  EXPECT_EQ(source.tested, (std::vector<uint8_t>{scan::kAlt, scan::kCtrl, scan::kAlt}));
  EXPECT_EQ(r.q().key_reader.script_bytes_taken, 0u) << "the script was not read";
  EXPECT_TRUE(r.log.keys.empty());
}

// ---- start and end ---------------------------------------------------------------

TEST(Program, StartsWithTheEditorDefaultsBeforeTheFirstKey) {
  for (int args : {0, 1}) {
    ProgramRig r(RigStart::Fresh, {.arg_count = args});
    // Throwing at the first script byte stops RunProgram just before a key can change anything, so
    // what is examined below is the state that start-up alone has left.
    r.log.on_script_byte = [](uint64_t, uint16_t) { throw RecordingLimit{}; };
    EXPECT_THROW(RunProgram(r.q()), RecordingLimit);
    Quavex& q = r.q();
    // Any command line argument turns the cues off in this setup: with a count of 0 they are on,
    // with 1 they are off.
    EXPECT_EQ(q.sound.SoundCues, args == 0);
    EXPECT_EQ(q.score.CurrentDuration, 8);
    EXPECT_EQ(q.score.PitchCursor, 27);
    EXPECT_EQ(q.score.CurrentBlock, 1);
    EXPECT_EQ(q.score.CurrentColumn, 1);
    EXPECT_EQ(q.HelpContext, 4);
    EXPECT_EQ(q.score.EditMode, EditingMode::AccordEditing);
    EXPECT_TRUE(q.score.ScoreSaved);
    EXPECT_STREQ(q.files.CurrentFileName, "");
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(q.score.VoiceEnabled[v], v == 1);
    // The class is used as a table index two lines on, so a value outside 1 to 13 must stop the
    // test here.
    ASSERT_GE(q.sound.SpeedClass, 1);
    ASSERT_LE(q.sound.SpeedClass, 13);
    EXPECT_EQ(q.sound.Transposition, SpeedClassTable[q.sound.SpeedClass].transposition + 1);
    EXPECT_TRUE(r.m().in_graphics());
    EXPECT_TRUE(q.keyboard_hook_installed);
    EXPECT_FALSE(q.ended);
    // The cues come after the argument test: the Transposition's tone, then
    // the voice boxes' click; without cues only their stops and waits remain.
    std::vector<int> started;
    int stops = 0;
    // A logged frequency of 0 is a tone being stopped and not a sound. Splitting the two lets the
    // silent run still be checked for its three stops.
    for (uint32_t hz : r.log.tones) {
      if (hz == 0)
        ++stops;
      else
        started.push_back(int(hz));
    }
    EXPECT_EQ(stops, 3);
    if (args == 0) {
      // The count is asserted first because the next lines index into the list.
      ASSERT_EQ(started.size(), 3u);
      EXPECT_EQ(started[0], q.sound.Transposition * 16);
      EXPECT_EQ(started[1], 1000);
    } else {
      EXPECT_TRUE(started.empty());
    }
  }
}

// The program has ended with exit code 0 as `how` says: graphics left, the
// hook removed, the end recorded and the last event.
void ExpectEndedInOrder(const ProgramRig& r, const char* how) {
  // These checks are shared by each kind of orderly end. A failed ASSERT leaves just this helper,
  // so the calling test carries on with its own remaining checks.
  EXPECT_TRUE(r.q().ended);
  EXPECT_EQ(r.q().exit_code, 0);
  EXPECT_STREQ(r.q().end_how, how);
  EXPECT_FALSE(r.m().in_graphics());
  EXPECT_FALSE(r.q().keyboard_hook_installed);
  ASSERT_FALSE(r.log.kinds.empty());
  EXPECT_EQ(r.log.kinds.back(), "end");
  // Exactly one end may be recorded. A clean-up that ran twice would show up here as a second
  // entry.
  ASSERT_EQ(r.log.ends.size(), 1u);
  EXPECT_EQ(r.log.ends[0].exit_code, 0);
  EXPECT_EQ(r.log.ends[0].how, how);
}

TEST(Program, ARealKeyDuringTheDemoEndsInOrder) {
  ProgramRig r;
  // The key is pressed from inside the script read, so it arrives in the middle of the demo at a
  // repeatable point.
  r.log.on_script_byte = [&r](uint64_t taken, uint16_t) {
    if (taken == 40) r.m().key_event(30);  // "A" pressed
  };
  // RunProgram turns the ProgramEnd thrown deep inside into its return value, which is why no
  // EndOf is needed here.
  EXPECT_EQ(RunProgram(r.q()), 0);
  ExpectEndedInOrder(r, "user_stop");
  EXPECT_LE(r.q().key_reader.script_bytes_taken, 42u);
}

// The host asks for the end (the window was closed): the program ends at its
// next wait, in order and with exit code 0, like a real key.
TEST(Program, AClosedWindowEndsInOrderAtTheNextWait) {
  ProgramRig r;
  r.log.on_script_byte = [&r](uint64_t taken, uint16_t) {
    if (taken == 40) r.m().request_close();
  };
  EXPECT_EQ(RunProgram(r.q()), 0);
  ExpectEndedInOrder(r, "window_closed");
  // Counted from 0, byte 40 is the forty-first, so a total of 41 means that nothing more was read
  // after the request.
  EXPECT_EQ(r.q().key_reader.script_bytes_taken, 41u) << "ended at the pause after byte 40";
}

TEST(Program, AFailureLeavesGraphicsAndEndsWithOne) {
  ProgramRig r(RigStart::OnScreen);
  // The hook is installed first so that its removal by the failure can be seen. A failed program
  // has to give back the keyboard and the screen just like one that ends normally.
  InstallKeyboardHook(r.q());
  const ProgramEnd end = EndOf([&] { FailProgram(r.q(), "test failure"); });
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_STREQ(end.how, "failure");
  EXPECT_FALSE(r.m().in_graphics());
  EXPECT_FALSE(r.q().keyboard_hook_installed);
}

// ---- the main loop ---------------------------------------------------------------

TEST(MainLoop, CarriesTheColumnAcrossBlocksAndStopsAtTheEnds) {
  // A block has 24 columns and there are 42 blocks. Right from 5/24 goes to 6/1 and Left from 6/1
  // goes back to 5/24, while 1/1 and 42/24 hold the cursor in place.
  struct Case {
    uint8_t block;
    int16_t column;
    std::vector<uint8_t> keys;
    uint8_t block_after;
    int16_t column_after;
  };
  // In voice editing a Space moves on to the next column like Right.
  const Case cases[] = {
      {5, 24, {0, 77}, 6, 1}, {6, 1, {0, 75}, 5, 24},  {42, 24, {0, 77}, 42, 24},
      {1, 1, {0, 75}, 1, 1},  {7, 12, {0, 77}, 7, 13}, {7, 24, {32}, 8, 1},
      {42, 24, {32}, 42, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.block) << "/" << c.column << " key " << int(c.keys.back()));
    ProgramRig r(RigStart::OnScreen);
    std::vector<uint8_t> script = c.keys;
    // The extra key gives the Alt test at the end of the iteration something to look at that is
    // not Alt, so the final position shows exactly how many bytes the command used.
    script.push_back('x');
    r.play(script);
    r.q().score.EditMode = EditingMode::VoiceEditing;
    r.q().score.CurrentBlock = c.block;
    r.q().score.CurrentColumn = c.column;
    MainLoopIteration(r.q());
    EXPECT_EQ(r.q().score.CurrentBlock, c.block_after);
    EXPECT_EQ(r.q().score.CurrentColumn, c.column_after);
    EXPECT_EQ(r.q().screen.Cursor.x, AccordX(c.column_after));
    EXPECT_EQ(r.q().screen.Cursor.y, StaffY(r.q().score.PitchCursor));
    EXPECT_EQ(r.q().key_reader.ScriptPosition, c.keys.size()) << "the Alt test took nothing";
    EXPECT_EQ(r.q().HelpContext, 4);
    // The note belongs in the column where the cursor stood before it moved on. For 7/24 it lands
    // in block 7, although the current block is 8 by then.
    if (c.keys[0] == 32) {
      EXPECT_EQ(r.q().score.cell(c.block, 1, c.column), r.q().score.PitchCursor);
    }
  }
}

// Each case feeds one command through a full iteration and then asks a predicate whether its
// effect is there. The expected values follow from the defaults and the small score laid out
// below: duration 8 becomes 9 or 7, and pitch 27 becomes 28 or 25, since naturals are one or two
// steps apart.
TEST(MainLoop, RoutesEachKeyToItsCommand) {
  struct Case {
    std::vector<uint8_t> keys;
    std::function<bool(const Quavex&)> happened;
  };
  auto voice_mode = [](const Quavex& q) { return q.score.EditMode == EditingMode::VoiceEditing; };
  auto cues_off = [](const Quavex& q) { return !q.sound.SoundCues; };
  const Case cases[] = {
      {{'R'}, voice_mode},
      {{'r'}, voice_mode},
      {{138}, voice_mode},
      {{170}, voice_mode},
      {{0, 64}, voice_mode},
      {{'S'}, cues_off},
      {{'s'}, cues_off},
      {{155}, cues_off},
      {{235}, cues_off},
      {{2}, [](const Quavex& q) { return q.score.CurrentDuration == 9; }},
      {{3}, [](const Quavex& q) { return q.score.CurrentDuration == 7; }},
      {{0, 59}, [](const Quavex& q) { return !q.score.VoiceEnabled[1]; }},
      {{0, 63}, [](const Quavex& q) { return q.score.VoiceEnabled[5]; }},
      {{0, 72}, [](const Quavex& q) { return q.score.PitchCursor == 28; }},
      {{0, 80}, [](const Quavex& q) { return q.score.PitchCursor == 25; }},
      {{0, 77}, [](const Quavex& q) { return q.score.CurrentColumn == 6; }},
      {{0, 75}, [](const Quavex& q) { return q.score.CurrentColumn == 4; }},
      {{0, 71}, [](const Quavex& q) { return q.score.CurrentColumn == 1; }},
      {{32}, [](const Quavex& q) { return q.score.Score[0][0][4] == 27 && !q.score.ScoreSaved; }},
      // Keys that work on the Accords laid out below.
      {{0, 73}, [](const Quavex& q) { return q.score.PitchCursor == 44; }},
      {{0, 81}, [](const Quavex& q) { return q.score.PitchCursor == 11; }},
      {{0, 79}, [](const Quavex& q) { return q.score.CurrentColumn == 10; }},
      {{0, 83},
       [](const Quavex& q) { return q.score.Score[0][0][4] == 0 && q.score.Score[0][1][4] == 44; }},
      {{0, 82},
       [](const Quavex& q) { return q.score.Score[0][5][4] == 0 && q.score.Score[0][0][5] == 30; }},
      {{13}, [](const Quavex& q) { return q.score.CurrentColumn == 9; }},
      {{'1', 2, 72},
       [](const Quavex& q) { return q.score.Score[0][0][4] == 31 && q.HelpContext == 20; }},
      {{0, 68, 27}, [](const Quavex& q) { return q.HelpContext == 15; }},
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::OnScreen);
    std::vector<uint8_t> script = c.keys;
    script.push_back('x');  // what any further read finds
    r.play(script);
    // Column 5: Voice 1 on D4, Voice 2 on G5, Voice 3 on G2; column 9 the last in use.
    for (int v = 1; v <= 3; ++v)
      r.q().score.cell(1, v, 5) = uint8_t(v == 1 ? 30 : v == 2 ? 44 : 11);
    // Row 6 holds the duration of the Accord, and a value other than 0 marks the column as in use.
    // That is why End goes to column 10, one past the last used column, 9.
    r.q().score.cell(1, 6, 5) = 4;
    r.q().score.cell(1, 1, 9) = 20;
    r.q().score.cell(1, 6, 9) = 8;
    r.q().score.CurrentColumn = 5;
    MainLoopIteration(r.q());
    EXPECT_TRUE(c.happened(r.q())) << "key " << int(c.keys.back());
  }
}

TEST(MainLoop, UnlistedKeysChangeNothing) {
  // The entry '1' + 1 is the character '2', code 50, which is unlisted, unlike the key code 2 that
  // changes the duration.
  const std::vector<std::vector<uint8_t>> keys = {
      {'T'}, {'e'}, {27}, {127}, {255}, {'1' + 1}, {0, 65}, {0, 66}, {0, 67}, {0, 1}, {0, 255}};
  for (const std::vector<uint8_t>& key : keys) {
    ProgramRig r(RigStart::OnScreen);
    r.q().score.cell(1, 6, 5) = 4;
    r.q().score.cell(1, 1, 5) = 30;
    r.q().score.CurrentColumn = 5;
    // Drawing that is still due would otherwise fall between the two snapshots and look like an
    // effect of the key.
    EndOfIteration(r.q());  // settle the cursor and markers first
    r.play(key);
    // The page is copied whole, one byte for each of its 640 by 350 pixels, so even a single
    // changed dot is noticed.
    std::vector<uint8_t> page(r.m().page_data(1), r.m().page_data(1) + 640 * 350);
    const uint8_t before[] = {
        r.q().score.CurrentBlock,         uint8_t(r.q().score.CurrentColumn),
        uint8_t(r.q().score.PitchCursor), uint8_t(r.q().score.CurrentDuration),
        uint8_t(r.q().score.EditMode),    r.q().sound.SoundCues};
    const uint16_t tempo = r.q().sound.Tempo, transposition = r.q().sound.Transposition;
    const size_t events_before = r.log.kinds.size();
    // The key is handed straight to its dispatcher, without NextKey. The script position must
    // therefore stay at 0, and any read would come from the command itself.
    if (key[0] == 0)
      DispatchSpecialKey(r.q(), key[1]);
    else
      DispatchOrdinaryKey(r.q(), key[0]);
    const uint8_t after[] = {r.q().score.CurrentBlock,         uint8_t(r.q().score.CurrentColumn),
                             uint8_t(r.q().score.PitchCursor), uint8_t(r.q().score.CurrentDuration),
                             uint8_t(r.q().score.EditMode),    r.q().sound.SoundCues};
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << int(key.back());
    EXPECT_EQ(r.q().sound.Tempo, tempo);
    EXPECT_EQ(r.q().sound.Transposition, transposition);
    EXPECT_EQ(r.q().key_reader.ScriptPosition, 0) << "no key read";
    EXPECT_EQ(r.log.kinds.size(), events_before) << "nothing shown or played";
    EXPECT_EQ(std::memcmp(page.data(), r.m().page_data(1), page.size()), 0);
  }
}

// Upper and lower case are not alike for this letter: 'T' is among the keys above that do nothing,
// whereas 'R' and 'S' work in both.
TEST(MainLoop, LowerCaseTOpensTheTempoDialog) {
  ProgramRig r(RigStart::OnScreen);
  r.play({27, 'x'});
  DispatchOrdinaryKey(r.q(), 't');
  EXPECT_GE(r.q().key_reader.ScriptPosition, 1) << "the dialog read its keys";
  EXPECT_FALSE(r.log.messages_with(msg::kTempoDialog).empty());
}

TEST(MainLoop, AltPlaysTheCurrentAccordWithAllVoices) {
  // Duration 0 stands for an empty Accord even though its voices hold pitches, so the same notes
  // give no sound in the first round and one mix in the second.
  for (uint8_t duration : {uint8_t(0), uint8_t(6)}) {
    ProgramRig r(RigStart::Playing);
    r.play({56, 'x'});
    r.q().score.CurrentColumn = 3;
    // Every voice gets its own pitch, 23 for Voice 1, 26 for Voice 2 and so on, so none is left
    // silent for want of a note.
    for (int v = 1; v <= kVoices; ++v) r.q().score.cell(1, v, 3) = uint8_t(20 + 3 * v);
    r.q().score.cell(1, 6, 3) = duration;
    EndOfIteration(r.q());
    EXPECT_EQ(r.q().key_reader.ScriptPosition, 1)
        << "the Alt byte is taken also for an empty Accord";
    const std::vector<EventLog::Mix>& mixes = r.log.mixes;
    if (duration == 0) {
      EXPECT_TRUE(mixes.empty());
      continue;
    }
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_EQ(mixes[0].units, DurationLengthTable[duration]);
    // The mix counts voices from 0, and an increment of 0 would mean that the voice adds nothing
    // to the sound.
    for (int v = 0; v < kVoices; ++v)
      EXPECT_NE(mixes[0].increments[size_t(v)], 0)
          << "Voice " << v + 1 << " sounds, enabled or not";
  }
}

TEST(TraceBlock, PlaysTheAccordsInUseAndLeavesTheCursorOnTheLast) {
  ProgramRig r(RigStart::OnScreen);
  r.play({'x'});
  // The gaps between these columns show that unused ones are skipped. With the column number as
  // the duration, the lengths of the three mixes also prove their order.
  const int used[] = {2, 5, 9};
  for (int k : used) {
    r.q().score.cell(1, 1, k) = uint8_t(30 + k);
    r.q().score.cell(1, 6, k) = uint8_t(k);  // a different length each
  }
  // The cursor starts to the right of all used columns, so its arrival at 9 must come from the
  // trace, which begins at the front of the block.
  r.q().score.CurrentColumn = 14;
  r.q().score.PitchCursor = 32;
  TraceBlock(r.q());
  EXPECT_EQ(r.q().score.CurrentColumn, 9);
  // The trace sounds the pitches 32, 35 and 39 but leaves the pitch cursor where it was.
  EXPECT_EQ(r.q().score.PitchCursor, 32);
  EXPECT_EQ(r.q().screen.Cursor.x, AccordX(9));
  const std::vector<EventLog::Mix>& mixes = r.log.mixes;
  ASSERT_EQ(mixes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(mixes[i].units, DurationLengthTable[used[i]]);
  EXPECT_EQ(r.log.message_texts(), (std::vector<std::string>{msg::kTracing, msg::kHelpLine}));
}

TEST(TraceBlock, AnEmptyBlockOrEscPlaysNothingAndKeepsTheColumn) {
  for (bool esc : {false, true}) {
    ProgramRig r(RigStart::OnScreen);
    // Esc is tested here as a held key, so the script carries its scan code 1 and not the
    // character code 27.
    r.play({uint8_t(esc ? 1 : 'x'), 'x'});
    if (esc) r.q().score.cell(1, 6, 1) = 4;  // a used Accord the Esc cuts off
    r.q().score.CurrentColumn = 7;
    TraceBlock(r.q());
    EXPECT_EQ(r.q().score.CurrentColumn, 7);
    EXPECT_TRUE(r.log.mixes.empty());
    // The Esc byte is used up by the test that stops the trace. In the empty block no byte is
    // taken, so the next key still reaches the main loop.
    EXPECT_EQ(r.q().key_reader.ScriptPosition, esc ? 1 : 0);
    EXPECT_EQ(r.log.message_texts(), (std::vector<std::string>{msg::kTracing, msg::kHelpLine}));
  }
}

}  // namespace
}  // namespace qx
