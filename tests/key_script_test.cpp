// SPDX-License-Identifier: MIT
// Keystroke scripts as text: what each kind of token gives, the faults with
// their lines, and the built-in DemoScript as its source in data/ gives it.
#include "shell/key_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/demo_script.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

using Bytes = std::vector<uint8_t>;

// Parses a script that is expected to be valid. A fault is recorded with its line and reason but
// does not end the test, so a caller's table runs on to its last case.
Bytes Parse(const std::string& text) {
  Bytes bytes;
  KeyScriptError error;
  EXPECT_TRUE(ParseKeyScript(text, bytes, error))
      << "'" << text << "': line " << error.line << ": " << error.what;
  return bytes;
}

// Arrow, editing and function keys give two bytes, a 0 and then the key's code, while held: gives
// that code alone: Up is 0, 72 but held:Up is 72. A repeat count copies the whole token, so Up*3
// gives six bytes and 'ab'*2 gives a, b, a, b.
TEST(KeyScript, EachKindOfTokenGivesItsBytes) {
  const struct {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"0 7 255", {0, 7, 255}},
      {"1", {1}},  // a plain number is a byte, never the key "1"
      {"'1'", {'1'}},
      {"Space Enter Esc Tab Backspace", {32, 13, 27, 9, 8}},
      {"space ENTER esc", {32, 13, 27}},  // names in any letter case
      {"Up Down Left Right", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"Home End PgUp PgDn Ins Del", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"F1 F5 F6 F9 F10", {0, 59, 0, 63, 0, 64, 0, 67, 0, 68}},
      {"Ctrl+B ctrl+c Ctrl+A Ctrl+Z", {2, 3, 1, 26}},
      {"\"gaudeamu\"", {'g', 'a', 'u', 'd', 'e', 'a', 'm', 'u'}},
      {"'t' \"t\"", {'t', 't'}},
      {"'\"' \"'\" '#' ', '", {'"', '\'', '#', ',', ' '}},
      {"help Esc", {69, 27}},
      {"held:Ctrl held:Alt held:Esc held:1 held:Up held:Down", {29, 56, 1, 2, 72, 80}},
      {"held:a held:Q held:0 held:F10", {30, 16, 11, 68}},
      {"Up*3", {0, 72, 0, 72, 0, 72}},
      {"'ab'*2 7*3 Ctrl+B*2 held:Ctrl*2", {'a', 'b', 'a', 'b', 7, 7, 7, 2, 2, 29, 29}},
      {"Space,Space , Space\tSpace", {32, 32, 32, 32}},
      {"# a comment\nSpace # the rest is a comment: Up\n\n  Esc#also", {32, 27}},
      {"Up\r\nDown\r\n", {0, 72, 0, 80}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.bytes) << c.text;
}

TEST(KeyScript, AFaultNamesItsLineAndWhatIsWrong) {
  const struct {
    // A std::string, because one case holds a NUL: its length of 7 is given by hand, where a plain
    // C string would end after "Up".
    std::string text;
    int line;
    std::string what;
  } cases[] = {
      {"Space\nUpp", 2, "unknown key 'Upp'"},
      {"Space 256", 1, "256 is not a byte (0 to 255)"},
      {"0255 1000", 1, "1000 is not a byte (0 to 255)"},
      {"\n\nUp*0", 3, "a repeat count is a whole number from 1 to 65535, not '0'"},
      {"Up*x", 1, "a repeat count is a whole number from 1 to 65535, not 'x'"},
      {"Up *7", 1, "'*' repeats nothing: write the count after the key, as Up*7"},
      {"Space \"abc\nEsc", 1, "a quote is not closed on its line"},
      {"''", 1, "empty quotes"},
      {"'\xc3\xa9'", 1, "quoted characters are printable ASCII; give other bytes as numbers"},
      {"'a'b", 1, "'b' after a quote"},
      {"held:Foo", 1, "held: needs a key (Ctrl, Alt, Esc, Up, 1, ...), not 'Foo'"},
      {"Ctrl+1", 1, "Ctrl+ needs a letter, not '1'"},
      {"Space\nhelp\n# nothing after it", 2, "'help' needs a key after it"},
      {"", 0, "the script holds no key"},
      {"# only a comment\n", 0, "the script holds no key"},
      {"Space\nUp*40000", 2, "the script is longer than 65535 bytes"},
      // What the file holds is quoted printable: control bytes (a terminal's
      // escape sequences, a NUL) as \xNN, and a long word cut short.
      {"\x1b[2J", 1, "unknown key '\\x1b[2J'"},
      {std::string("Up\0Down", 7), 1, "unknown key 'Up\\x00Down'"},
      {"Up*\x9b", 1, "a repeat count is a whole number from 1 to 65535, not '\\x9b'"},
      {std::string(100, 'U'), 1, "unknown key '" + std::string(40, 'U') + "...'"},
  };
  for (const auto& c : cases) {
    Bytes bytes;
    // Fresh for each case, so that a line or text left by the case before cannot satisfy the
    // checks.
    KeyScriptError error;
    EXPECT_FALSE(ParseKeyScript(c.text, bytes, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.what, c.what) << c.text;
  }
}

// Space is one byte, so the highest repeat count lands exactly on the limit. Up is two, so the
// Up*40000 of the fault table would need 80000 bytes.
TEST(KeyScript, TheLongestScriptFits) { EXPECT_EQ(Parse("Space*65535").size(), kLongestKeyScript); }

TEST(KeyScript, AFileFaultIsOneLineWithTheFileAndTheLine) {
  const test::TempDir dir;
  dir.write_text("bad.txt", "Space\nUp Dwn\n");
  Bytes bytes;
  std::string message;
  EXPECT_FALSE(ReadKeyScriptFile(dir / "bad.txt", bytes, message));
  // The / binds tighter than the +, so the path is joined first and the text is added to it.
  EXPECT_EQ(message, dir / "bad.txt" + ":2: unknown key 'Dwn'");

  EXPECT_FALSE(ReadKeyScriptFile(dir / "none.txt", bytes, message));
  EXPECT_EQ(message, dir / "none.txt" + ": cannot read: No such file or directory");
  EXPECT_FALSE(ReadKeyScriptFile(dir.path, bytes, message));
  EXPECT_EQ(message, dir.path + ": cannot read: Is a directory");

  dir.write_text("empty.txt", "");
  EXPECT_FALSE(ReadKeyScriptFile(dir / "empty.txt", bytes, message));
  EXPECT_EQ(message, dir / "empty.txt" + ": the script holds no key");

  dir.write_text("good.txt", "F10 'q'\n");
  EXPECT_TRUE(ReadKeyScriptFile(dir / "good.txt", bytes, message));
  // The vector has been through the failed reads above, and must now hold these three bytes and
  // nothing from before.
  EXPECT_EQ(bytes, (Bytes{0, 68, 'q'}));
}

TEST(KeyScript, TheDemonstrationsSourceGivesTheDemoScript) {
  Bytes bytes;
  std::string message;
  ASSERT_TRUE(
      ReadKeyScriptFile(std::string(QX_SOURCE_DIR) + "/data/demo_script.txt", bytes, message))
      << message;
  // Asserted before the loop, which indexes DemoScript by the positions of the parsed bytes and
  // would otherwise run past its end.
  ASSERT_EQ(bytes.size(), size_t(kDemoScriptLength));
  // Stops at the first difference, since one missing byte would shift and so report nearly every
  // position after it.
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], DemoScript[i]) << "position " << i;
}

}  // namespace
}  // namespace qx
