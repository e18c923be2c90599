// SPDX-License-Identifier: MIT
// Turns the readable font source into the C++ table kFont8x8.
// Usage: gen_font OUTPUT.cpp data/font8x8.txt
//
// The source holds all 256 glyphs in code order. A glyph is a header line
// "code N" followed by 8 rows of 8 characters ('#' set, '.' clear), or a single
// line "code N = RULE" for glyphs made by rule:
//   box ARM...            line drawing; ARM is up, down, left or right, single,
//                         or double-up, double-down, double-left, double-right
//   shade light|medium|dark
//   block full|upper|lower|left|right
// Lines starting with ';' and blank lines between glyphs are comments. Any
// other deviation fails, so that a mistyped glyph cannot reach the build.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator.h"

namespace {

using qx::gen::Appendf;
using qx::gen::SourceLines;

using Glyph = uint8_t[8];

void Set(Glyph& glyph, int x, int y) { glyph[y] |= uint8_t(0x80 >> x); }
bool IsSet(const Glyph& glyph, int x, int y) { return (glyph[y] >> (7 - x)) & 1; }

// Arm weights: 0 none, 1 single, 2 double.
struct Arms {
  int up = 0, down = 0, left = 0, right = 0;
};

// Single lines run through column 3 and row 3; double lines are the two
// lines on both sides of that channel (columns or rows 2 and 4).
void DrawSingle(Glyph& glyph, const Arms& arms) {
  if (arms.up)
    for (int y = 0; y <= 3; ++y) Set(glyph, 3, y);
  if (arms.down)
    for (int y = 3; y <= 7; ++y) Set(glyph, 3, y);
  if (arms.left)
    for (int x = 0; x <= 3; ++x) Set(glyph, x, 3);
  if (arms.right)
    for (int x = 3; x <= 7; ++x) Set(glyph, x, 3);
}

// All arms double: the outline of the single-line channel.
void DrawDouble(Glyph& glyph, const Arms& arms) {
  Glyph channel = {};
  DrawSingle(channel, arms);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (IsSet(channel, x, y)) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && nx < 8 && ny >= 0 && ny < 8 && IsSet(channel, nx, ny)) touches = true;
        }
      if (touches) Set(glyph, x, y);
    }
}

// Double vertical arms meeting single horizontal ones. A single arm stops at
// the near double line of a straight double line, runs to the far one at a
// corner, and crosses straight through when it has arms on both sides.
void DrawDoubleVerticalSingleHorizontal(Glyph& glyph, const Arms& arms) {
  const bool through = arms.up && arms.down;
  for (int column : {2, 4}) {
    if (arms.up)
      for (int y = 0; y <= 3; ++y) Set(glyph, column, y);
    if (arms.down)
      for (int y = 3; y <= 7; ++y) Set(glyph, column, y);
  }
  const bool both = arms.left && arms.right;
  if (arms.left)
    for (int x = 0; x <= (both ? 7 : (through ? 2 : 4)); ++x) Set(glyph, x, 3);
  if (arms.right)
    for (int x = both ? 0 : (through ? 4 : 2); x <= 7; ++x) Set(glyph, x, 3);
}

void Transpose(Glyph& glyph) {
  Glyph turned = {};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (IsSet(glyph, x, y)) Set(turned, y, x);
  std::memcpy(glyph, turned, sizeof turned);
}

bool DrawBox(Glyph& glyph, const Arms& arms) {
  const int vertical = arms.up | arms.down, horizontal = arms.left | arms.right;
  const bool mixed_axis = (arms.up && arms.down && arms.up != arms.down) ||
                          (arms.left && arms.right && arms.left != arms.right);
  if (mixed_axis) return false;  // one axis is either single or double
  if (vertical == 0 && horizontal == 0) return false;
  if (vertical != 2 && horizontal != 2) {
    DrawSingle(glyph, arms);
  } else if ((vertical == 2 || vertical == 0) && (horizontal == 2 || horizontal == 0)) {
    DrawDouble(glyph, arms);
  } else if (vertical == 2) {
    DrawDoubleVerticalSingleHorizontal(glyph, arms);
  } else {
    // Transposing swaps up with left and down with right.
    const Arms turned{arms.left, arms.right, arms.up, arms.down};
    DrawDoubleVerticalSingleHorizontal(glyph, turned);
    Transpose(glyph);
  }
  return true;
}

bool DrawRule(Glyph& glyph, const std::string& rule) {
  std::istringstream words(rule);
  std::string kind, word;
  words >> kind;
  std::vector<std::string> args;
  while (words >> word) args.push_back(word);
  if (kind == "box") {
    Arms arms;
    for (const std::string& arm : args) {
      const bool twice = arm.rfind("double-", 0) == 0;
      const std::string side = twice ? arm.substr(7) : arm;
      int* slot = side == "up"      ? &arms.up
                  : side == "down"  ? &arms.down
                  : side == "left"  ? &arms.left
                  : side == "right" ? &arms.right
                                    : nullptr;
      if (slot == nullptr || *slot != 0) return false;
      *slot = twice ? 2 : 1;
    }
    return DrawBox(glyph, arms);
  }
  if (args.size() != 1) return false;
  const std::string& how = args[0];
  if (kind == "shade") {
    // Dots on a diagonal lattice: a quarter, a half, three quarters.
    const uint8_t light[2] = {0x22, 0x88}, medium[2] = {0x55, 0xAA}, dark[2] = {0xDD, 0x77};
    const uint8_t* rows = how == "light"    ? light
                          : how == "medium" ? medium
                          : how == "dark"   ? dark
                                            : nullptr;
    if (rows == nullptr) return false;
    for (int y = 0; y < 8; ++y) glyph[y] = rows[y & 1];
    return true;
  }
  if (kind == "block") {
    for (int y = 0; y < 8; ++y) {
      if (how == "full")
        glyph[y] = 0xFF;
      else if (how == "upper")
        glyph[y] = y < 4 ? 0xFF : 0;
      else if (how == "lower")
        glyph[y] = y >= 4 ? 0xFF : 0;
      else if (how == "left")
        glyph[y] = 0xF0;
      else if (how == "right")
        glyph[y] = 0x0F;
      else
        return false;
    }
    return true;
  }
  return false;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

struct Font {
  Glyph glyphs[256] = {};
};

struct GlyphHeader {
  int code = -1;
  std::string rule;  // "= RULE", or empty when 8 rows follow
};

// "code N", "code N = RULE", either with a "; comment".
GlyphHeader ReadGlyphHeader(const std::string& line, int expected_code, const SourceLines& source) {
  GlyphHeader header;
  int used = 0;
  if (std::sscanf(line.c_str(), "code %d%n", &header.code, &used) != 1)
    source.fail("expected \"code N\", found \"" + line + "\"");
  if (header.code != expected_code)
    source.fail("expected code " + std::to_string(expected_code) + ", found " +
                std::to_string(header.code));
  header.rule = Trim(line.substr(size_t(used)));
  const size_t comment = header.rule.find(';');
  if (comment != std::string::npos) header.rule = Trim(header.rule.substr(0, comment));
  return header;
}

// The 8 rows after a "code N" line.
void ReadGlyphRows(SourceLines& source, int code, Glyph& glyph) {
  std::string text;
  for (int row = 0; row < 8; ++row) {
    if (!source.next(text)) source.fail("code " + std::to_string(code) + " has fewer than 8 rows");
    if (text.size() != 8 || text.find_first_not_of("#.") != std::string::npos)
      source.fail("row must be 8 of '#' or '.', found \"" + text + "\"");
    for (int x = 0; x < 8; ++x)
      if (text[size_t(x)] == '#') Set(glyph, x, row);
  }
}

bool Blank(const Glyph& glyph) {
  for (uint8_t row : glyph)
    if (row != 0) return false;
  return true;
}

Font ReadFont(SourceLines& source) {
  Font font;
  int next_code = 0;
  std::string text;
  while (source.next(text)) {
    const std::string line = Trim(text);
    if (line.empty() || line[0] == ';') continue;
    if (next_code == 256) source.fail("more than 256 glyphs");
    const int header_line = source.number();
    const GlyphHeader header = ReadGlyphHeader(line, next_code, source);
    Glyph& glyph = font.glyphs[header.code];
    if (header.rule.empty())
      ReadGlyphRows(source, header.code, glyph);
    else if (header.rule[0] != '=' || !DrawRule(glyph, Trim(header.rule.substr(1))))
      source.fail("bad rule \"" + header.rule + "\" for code " + std::to_string(header.code));
    if (header.code == 0 && !Blank(glyph)) qx::gen::Fail(header_line, "code 0 must be blank");
    ++next_code;
  }
  if (next_code != 256) source.fail("only " + std::to_string(next_code) + " glyphs, need 256");
  return font;
}

std::string BuildFontSource(const Font& font) {
  std::string out =
      "// Generated by gen_font from the font source; do not edit.\n"
      "#include \"platform/machine/font8x8.h\"\n\nnamespace qx {\n"
      "const uint8_t kFont8x8[256][8] = {\n";
  for (int code = 0; code < 256; ++code) {
    out += "    {";
    for (int row = 0; row < 8; ++row)
      Appendf(out, "0x%02X%s", font.glyphs[code][row], row < 7 ? ", " : "");
    Appendf(out, "},  // %d\n", code);
  }
  out += "};\n}  // namespace qx\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return qx::gen::RunGenerator(argc, argv, "gen_font OUTPUT.cpp FONT.txt", [](SourceLines& source) {
    return BuildFontSource(ReadFont(source));
  });
}
