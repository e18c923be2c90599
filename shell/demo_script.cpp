// SPDX-License-Identifier: MIT
#include "shell/demo_script.h"

#include <cstddef>

#include "core/keys.h"

namespace qx {
namespace {

// One key of the script: one byte, or two (a special key, or the help
// prefix with the key after it).
struct Key {
  uint8_t bytes[2];
  uint8_t length;
};

constexpr Key Code(uint8_t c) { return {{c, 0}, 1}; }
constexpr Key Special(uint8_t scan_code) { return {{0, scan_code}, 2}; }
constexpr Key WithHelp(uint8_t c) { return {{kHelpPrefix, c}, 2}; }

constexpr Key Code2 = Code(keys::kDurationUp);    // shorter note value
constexpr Key Code3 = Code(keys::kDurationDown);  // longer note value
constexpr Key Enter = Code(keys::kEnter);
constexpr Key Esc = Code(keys::kEsc);
constexpr Key Space = Code(keys::kSpace);
constexpr Key HeldCtrl = Code(scan::kCtrl);  // consumed by the sharp test after a Space
constexpr Key HelpEsc = WithHelp(keys::kEsc);
constexpr Key F1 = Special(scan::kF1);
constexpr Key F10 = Special(scan::kF10);
constexpr Key Home = Special(scan::kHome);
constexpr Key Up = Special(scan::kUp);
constexpr Key Left = Special(scan::kLeft);
constexpr Key Right = Special(scan::kRight);
constexpr Key End = Special(scan::kEnd);
constexpr Key Down = Special(scan::kDown);
constexpr Key PgDn = Special(scan::kPgDn);
constexpr Key Ins = Special(scan::kIns);

struct Step {
  Key key;
  int count = 1;
};

// The demonstration, key by key; {key, n} is the key n times in a row.
// clang-format off
constexpr Step kSteps[] = {
    // Accord 1, Voice by Voice, after one step to a longer note value.
    {Code3}, {Down, 13}, {Space}, {Up, 7}, {Space}, {Up, 9}, {Space}, {Up, 2}, {Space},
    {Up, 3}, {Space}, {PgDn}, {Right},
    // Accords 2 to 5, each with its own note value; a trace on the way.
    {Code2, 3}, {Space}, {Up, 7}, {Space}, {Up, 8}, {Space}, {Up, 2}, {Space}, {Up},
    {Space}, {PgDn}, {Right},
    {Code3, 4}, {Space}, {Up, 7}, {Space}, {Up, 7}, {Space}, {Up, 2}, {Space}, {Up, 2},
    {Space}, {PgDn}, {Right},
    {Up, 2}, {Space}, {Up, 7}, {Space}, {Up, 5}, {Space}, {Up, 4}, {Space}, {Up, 3}, {Space},
    {PgDn}, {Code2}, {Enter}, {Right},
    {Up}, {Space}, {Up, 7}, {Space}, {Up, 4}, {Space}, {Up, 3}, {Space}, {Up, 2}, {Space},
    {PgDn}, {Right},
    // Accord 6, one note made a sharp with Ctrl held.
    {Code2, 3}, {Down}, {Space}, {Up, 7}, {Space}, {Up, 5}, {Space}, {HeldCtrl}, {Up, 4},
    {Space}, {Up}, {Space}, {PgDn}, {Right},
    // Accords 7 to 10.
    {Code3, 6}, {Down}, {Space}, {Up, 7}, {Space}, {Up, 7}, {Space}, {Up, 2}, {Space}, {Up, 2},
    {Space},
    {Code2, 3}, {Right}, {Up}, {Space}, {Down, 2}, {Space}, {Down}, {Space}, {Down, 6}, {Space},
    {Down, 7}, {Space},
    {Code2, 3}, {Right}, {Up}, {Space}, {Up, 7}, {Space}, {Up, 5}, {Space}, {Up}, {Space},
    {Up, 3}, {Space},
    {Code3, 4}, {Right}, {Down}, {Space}, {Down, 2}, {Space}, {Down}, {Space}, {Down, 6},
    {Space}, {Down, 7}, {Space},
    // A column inserted before Accord 10 and filled.
    {Right, 3}, {Up, 2}, {Left, 3}, {Ins}, {Space}, {Up, 7}, {Space}, {Up, 4}, {Space}, {Up},
    {Space}, {Up, 4}, {Space}, {Code2, 2},
    // Accord 1 copied to column 12 through the F10 menu.
    {Home}, {F10}, {Left, 4}, {Enter, 2}, {Right, 11}, {Enter}, {Esc},
    // More notes with Voice 1 switched off, then a trace.
    {End}, {Left}, {F1}, {Space}, {Right}, {Up}, {Space}, {Down, 2}, {Space}, {Down, 3},
    {Space}, {Down, 11}, {Space}, {Down, 7}, {Space}, {Right},
    {Code3, 4}, {Up, 7}, {Space}, {Up, 7}, {Space}, {Up, 2}, {Space}, {Up, 2}, {Space}, {Up, 3},
    {Space}, {Enter},
    // Faster and lower in the tempo dialog, a trace.
    {Code('t')}, {Left, 4}, {Down, 4}, {Esc}, {Enter},
    // The Save menu with its help page, then the block file "gaudeamu".
    {F10}, {Right, 2}, {Enter}, {HelpEsc}, {Right}, {Enter}, {Right}, {Enter},
    {Code('g')}, {Code('a')}, {Code('u')}, {Code('d')}, {Code('e')}, {Code('a')}, {Code('m')},
    {Code('u')}, {Enter, 2}, {Esc},
    // Slower and higher again, ready for the next round.
    {Home}, {Down, 8}, {Code2, 4}, {Code('t')}, {Right, 4}, {Up, 4}, {Esc},
};
// clang-format on

struct ScriptBytes {
  uint8_t bytes[kDemoScriptLength];
};

constexpr size_t ExpandedLength() {
  size_t n = 0;
  for (const Step& s : kSteps) n += size_t(s.key.length) * size_t(s.count);
  return n;
}
static_assert(ExpandedLength() == kDemoScriptLength, "the script is 798 bytes");

constexpr ScriptBytes Expand() {
  ScriptBytes out{};
  size_t at = 0;
  for (const Step& s : kSteps)
    for (int i = 0; i < s.count; ++i)
      for (int b = 0; b < s.key.length; ++b) out.bytes[at++] = s.key.bytes[b];
  return out;
}

constexpr ScriptBytes kExpanded = Expand();

}  // namespace

const uint8_t (&DemoScript)[kDemoScriptLength] = kExpanded.bytes;

}  // namespace qx
