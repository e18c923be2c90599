// SPDX-License-Identifier: MIT
// The one-line file name editor: what it keeps, refuses and shows.
#include "files/file_name_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/messages.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

using namespace std::string_literals;

struct EditCase {
  const char* what;
  std::string old_name;
  std::string keys;
  std::string name;
  bool enter;
};

TEST(FileNameEntry, EditsFollowTheRules) {
  const EditCase cases[] = {
      {"a first letter replaces the old name", "song", "b\r", "b", true},
      {"a first Backspace edits the old name", "song", "\b\r", "son", true},
      {"a first Enter keeps the old name", "song", "\r", "song", true},
      {"a refused first key keeps the old name", "song", "Ax\r", "songx", true},
      {"a 0 is refused alone, its follower is a key", "ab", "\0x\r"s, "abx", true},
      {"the ninth character of a component is refused", "", "abcdefghi\r", "abcdefgh", true},
      {"a backslash opens eight more", "", "abcdefgh\\ijklmnopq\r", "abcdefgh\\ijklmnop", true},
      {"a drive colon after one character", "", "c:x\r", "c:x", true},
      {"a second colon is ignored", "", "c::x\r", "c:x", true},
      {"a colon after two characters is ignored", "", "ab:c\r", "abc", true},
      {"a backslash after the drive colon", "", "c:\\x\r", "c:\\x", true},
      {"a backslash after a backslash is ignored", "", "a\\\\b\r", "a\\b", true},
      {"a backslash in an empty name is ignored", "", "\\a\r", "a", true},
      {"capitals and the point are refused", "", "AB.x\r", "x", true},
      {"Backspace on an empty name", "", "\b\b\r", "", true},
      {"Backspace over the colon lets it come again", "", "c:\b:\r", "c:", true},
      {"after the colon is deleted, c starts the base name", "", "c:\bbcdefghi\r", "cbcdefgh",
       true},
      {"reserved names get a #", "", "con\r", "con#", true},
      {"reserved names get a # after Esc too", "", "lpt3\x1b", "lpt3#", false},
      {"a reserved name with a drive is kept", "", "c:con\r", "c:con", true},
      {"a reserved name as a component is kept", "", "a\\clock\r", "a\\clock", true},
      {"Esc keeps what was typed", "song", "xy\x1b", "xy", false},
      // A separator as the first key is tested against the old name.
      {"first colon, old name of one character", "c", ":x\r", ":x", true},
      {"first colon, old name of two characters", "cd", ":x\r", "x", true},
      {"first colon, old name a backslash", "\\", ":x\r", "x", true},
      {"first backslash, old name ending in a colon", "c:", "\\x\r", "\\x", true},
      {"first backslash, other old name", "song", "\\x\r", "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRig rig(RigStart::OnScreen);
    rig.set_name(c.old_name);
    rig.play_only(c.keys);
    EXPECT_EQ(FileNameEntry(rig.q(), "snd"), c.enter);
    EXPECT_EQ(rig.name(), c.name);
    EXPECT_EQ(rig.q().key_reader.ScriptPosition, 0);  // ended on the last key
  }
}

TEST(FileNameEntry, FirstSeparatorCountsAsTheFirstCharacterOfTheName) {
  ProgramRig rig(RigStart::OnScreen);  // ':' starts the name; seven more fit in the component
  rig.set_name("c");
  rig.play_only(":abcdefghij\r");
  FileNameEntry(rig.q(), "snd");
  EXPECT_EQ(rig.name(), ":abcdefg");
}

TEST(FileNameEntry, EveryKeyClicksAndHelpContextIsFive) {
  ProgramRig rig(RigStart::OnScreen);
  std::vector<int> contexts;
  rig.log.on_script_byte = [&](uint64_t, uint16_t) { contexts.push_back(rig.q().HelpContext); };
  rig.play_only("c::X\b\r");  // accepted, accepted, ignored, refused, Backspace, Enter
  FileNameEntry(rig.q(), "snd");
  EXPECT_EQ(rig.log.tones, (std::vector<uint32_t>{600, 0, 600, 0, 600, 0, 600, 0, 600, 0, 600, 0}));
  EXPECT_EQ(contexts, std::vector<int>(6, 5));
  EXPECT_EQ(rig.name(), "c");
}

// The leftmost pixel of colour 15 on the message line, from x 146 on.
int FirstWhiteColumn(const ProgramRig& rig) {
  for (int x = 146; x < kScreenWidth; ++x)
    for (int y = 1; y <= 8; ++y)
      if (rig.pixel(1, x, y) == 15) return x;
  return -1;
}

bool CursorAt(const ProgramRig& rig, int x) {
  for (int dx = 0; dx < 6; ++dx)  // the extension's point may touch its right end
    for (int y = 6; y <= 8; ++y)
      if (rig.pixel(1, x + dx, y) != 0) return false;
  return rig.pixel(1, x - 1, 7) == 1;
}

TEST(FileNameEntry, EmptyNameShowsTheExtensionAndTheCursor) {
  for (const char* extension : {"snd", "pas"}) {
    ProgramRig rig(RigStart::OnScreen);
    rig.play_only("\r");
    bool seen = false;
    rig.log.on_script_byte = [&](uint64_t, uint16_t) {
      seen = true;
      EXPECT_EQ(rig.log.messages.back().text, msg::kFileNamePrompt);
      EXPECT_GE(FirstWhiteColumn(rig), 154);
      EXPECT_LE(FirstWhiteColumn(rig), 161);
      EXPECT_TRUE(CursorAt(rig, 148));
      for (int x = 141; x <= 210; ++x) EXPECT_EQ(rig.pixel(1, x, 20), 1);  // name box emptied
    };
    FileNameEntry(rig.q(), extension);
    EXPECT_TRUE(seen);
  }
}

TEST(FileNameEntry, TypedCharactersMoveTheCursorAndTheExtension) {
  ProgramRig rig(RigStart::OnScreen);
  rig.set_name("old");
  rig.play_only("ab\b\r");
  std::vector<int> cursor_at;
  rig.log.on_script_byte = [&](uint64_t, uint16_t) {
    for (int x = 148; x <= 180; x += 8)
      if (CursorAt(rig, x)) cursor_at.push_back(x);
  };
  FileNameEntry(rig.q(), "snd");
  // Before each key: after "old", after "a", after "ab", after "a" again.
  EXPECT_EQ(cursor_at, (std::vector<int>{172, 156, 164, 156}));
}

// The name's store holds 255 characters; the line shows as much as fits.
TEST(FileNameEntry, LongNamesAreHeldTo255CharactersAndToTheLine) {
  std::string old_name;
  for (int i = 0; i < 31; ++i) old_name += "abcdefg\\";
  old_name += "abcdef";  // 254 characters
  ProgramRig rig(RigStart::OnScreen);
  rig.set_name(old_name);
  rig.play_only("Axyz\r");  // a refused first key keeps the old name
  EXPECT_TRUE(FileNameEntry(rig.q(), "snd"));
  EXPECT_EQ(rig.name(), old_name + "x");
  EXPECT_EQ(rig.log.tones.size(), 10u);  // refused keys click as well
  // The 61st character (an 'e') is the last one whole on the line.
  bool last_shown = false;
  for (int x = 628; x <= 635; ++x)
    for (int y = 1; y <= 8; ++y) last_shown |= rig.pixel(1, x, y) == 15;
  EXPECT_TRUE(last_shown);
  for (int x = 0; x < kScreenWidth; ++x)
    for (int y = 9; y <= 10; ++y) ASSERT_EQ(rig.pixel(1, x, y), 0) << x << "," << y;
}

}  // namespace
}  // namespace qx::test
