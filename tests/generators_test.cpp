// SPDX-License-Identifier: MIT
// The data generators fail in one way: a message naming the source and the
// line at fault, exit status 1, and no output file (neither half-written nor
// stale); on a good source they write what the build has.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The number (from 1) of the first line that starts with `start`.
int LineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return int(i) + 1;
  ADD_FAILURE() << "no line starts with " << start;
  return 0;
}

struct Outcome {
  int exit_code;
  std::string message;  // what it wrote to standard error
};

// Runs a generator on the source file at `source_path`, writing to `output`;
// `shell` is said first in the same shell.
Outcome RunTool(const std::string& tool, const std::string& source_path, const std::string& output,
                const std::string& shell = "") {
  const CommandRun run = RunCommand(shell + std::string(QX_BINARY_DIR) + "/" + tool + " " + output +
                                    " " + source_path);
  return {run.status, run.err};
}

// Runs a generator on the text `source`, put in the file in.txt in `dir`.
Outcome Generate(const TempDir& dir, const std::string& tool, const std::string& source,
                 const std::string& output) {
  dir.write_text("in.txt", source);
  return RunTool(tool, dir / "in.txt", output);
}

// Small sources of each kind that the generators accept.
std::string GoodFont() {
  std::string text = "code 0\n";
  for (int r = 0; r < 8; ++r) text += "........\n";
  for (int code = 1; code < 256; ++code) text += "code " + std::to_string(code) + " = block full\n";
  return text;
}

// A font source with a comment and one drawn glyph (code 1) among the rules.
std::string FontWithADrawnGlyph() {
  std::string text = "; comment\ncode 0\n";
  for (int r = 0; r < 8; ++r) text += "........\n";
  text += "\ncode 1 ; a drawn glyph\n";
  for (int r = 0; r < 8; ++r) text += r == 7 ? "#......#\n" : "........\n";
  for (int code = 2; code < 256; ++code) text += "code " + std::to_string(code) + " = block full\n";
  return text;
}

// The 16 palette entries a help source begins with.
std::string Palette() {
  std::string text;
  for (int i = 0; i < 16; ++i) text += "@palette 1 2 3\n";
  return text;
}

std::string GoodHelp() {
  return Palette() + "@page 1\nA\n";  // the page starts on line 17
}

// A burst of 17 tips, three layers of one line each, and lettering of 14
// squares, each with an inside to fill.
std::string GoodTitle() {
  std::string text = "burst 320 172 300 160 200 100 17 -90\n";
  for (int layer = 0; layer < 3; ++layer)
    text += "layer 11\nline 10 " + std::to_string(10 * layer) + " 100 " +
            std::to_string(10 * layer) + "\n";
  text += "layer 12\n";  // line 8; its squares on lines 9 to 22
  for (int piece = 0; piece < 14; ++piece)
    text += "add rect " + std::to_string(10 + 20 * piece) + " 100 " +
            std::to_string(20 + 20 * piece) + " 110\n";
  return text;
}

std::vector<std::string> Replaced(std::vector<std::string> lines, int number,
                                  const std::string& line) {
  lines[size_t(number - 1)] = line;
  return lines;
}

// `text` with the first `from` in it replaced by `to`.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// What a generator writes from the text `source`; empty when it fails.
std::vector<uint8_t> Output(const std::string& tool, const std::string& source) {
  TempDir dir;
  const Outcome run = Generate(dir, tool, source, dir / "out");
  EXPECT_EQ(run.exit_code, 0) << run.message;
  return run.exit_code == 0 ? ReadBytes(dir / "out") : std::vector<uint8_t>{};
}

TEST(Generators, ABrokenSourceFailsAtItsLineAndLeavesNoOutput) {
  const std::vector<std::string> font = SplitLines(GoodFont());
  const std::vector<std::string> help = SplitLines(GoodHelp());
  const std::vector<std::string> title = SplitLines(GoodTitle());
  const std::vector<std::string> images =
      SplitLines(ReadText(std::string(QX_SOURCE_DIR) + "/data/images.txt"));
  const int first_row = LineStarting(images, "image NoteHeadImage") + 1;
  const int last_header = [&] {
    int last = 0;
    for (size_t i = 0; i < images.size(); ++i)
      if (images[i].rfind("image ", 0) == 0) last = int(i) + 1;
    return last;
  }();
  std::string page_of_25 = "A\n";
  for (int i = 0; i < 24; ++i) page_of_25 += "line\n";

  struct Case {
    const char* tool;
    const char* what;
    std::string source;
    int line;             // the line the message names
    const char* message;  // part of what it says
  };
  const Case cases[] = {
      // Faults seen while a line is read.
      {"gen_help", "a line of 81 characters", GoodHelp() + std::string(81, 'x') + "\n", 19,
       "longer than 80"},
      {"gen_help", "a 17th palette entry", "@palette 0 0 0\n" + GoodHelp(), 17,
       "more than 16 palette"},
      {"gen_font", "a short glyph row", JoinLines(Replaced(font, 4, "#.....#")), 4, "row"},
      {"gen_font", "a 257th glyph", GoodFont() + "code 256 = block full\n", 265, "more than 256"},
      {"gen_images", "a short row", JoinLines(Replaced(images, first_row, "...###")), first_row,
       "row of 6"},
      {"gen_images", "a picture drawn twice", JoinLines(images) + "image NoteHeadImage 8 5\n",
       int(images.size()) + 1, "twice"},
      {"gen_title", "an unknown operation", JoinLines(Replaced(title, 3, "lines 1 2 3 4")), 3,
       "unknown operation"},
      {"gen_title", "art before any layer", "line 1 2 3 4\n" + GoodTitle(), 1, "outside a layer"},
      {"gen_script", "an unknown key", "# keys\nSpace, Upp\n", 2, "unknown key 'Upp'"},
      {"gen_title", "a fraction for a whole number",
       JoinLines(Replaced(title, 9, "add rect 10 100 20.5 110")), 9, "whole number"},
      // Faults in a whole that is only known later: named at the line they
      // come from, or the last line when something is missing at the end.
      {"gen_help", "a page of 25 lines and two empty ones",
       GoodHelp() + "@page 2\n" + page_of_25 + "\n\n@page 3\n", 19 + 25, "more than 24 lines"},
      {"gen_help", "15 palette entries", GoodHelp().substr(15), 17, "15 palette entries"},
      {"gen_font", "a glyph missing at the end", JoinLines(Replaced(font, 264, "")), 264,
       "255 glyphs"},
      {"gen_font", "code 0 not blank", JoinLines(Replaced(font, 9, "#.......")), 1, "blank"},
      {"gen_images", "a picture cut short",
       JoinLines({images.begin(), images.begin() + last_header + 1}), last_header, "ends early"},
      {"gen_title", "a burst of 32 vertices",
       JoinLines(Replaced(title, 1, "burst 320 172 300 160 200 100 16 -90")), 1, "34 vertices"},
      {"gen_title", "a layer with nothing in it", JoinLines(Replaced(title, 5, "")), 4,
       "empty layer"},
      {"gen_title", "a letter piece too thin to fill",
       JoinLines(Replaced(title, 12, "add rect 70 100 71 110")), 12, "too thin"},
      {"gen_title", "13 letter pieces", JoinLines(Replaced(title, 22, "")), 8, "has 13"},
      {"gen_title", "three layers", JoinLines({title.begin(), title.begin() + 7}), 7,
       "four layers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ": " + c.what);
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    const std::string output = dir / "out" + "/output";
    { std::ofstream(output) << "from an earlier run"; }
    const Outcome run = Generate(dir, c.tool, c.source, output);
    EXPECT_EQ(run.exit_code, 1);
    const std::string where = dir / "in.txt" + ":" + std::to_string(c.line) + ": ";
    EXPECT_EQ(run.message.rfind(where, 0), 0u) << run.message;
    EXPECT_NE(run.message.find(c.message), std::string::npos) << run.message;
    EXPECT_EQ(SplitLines(run.message).size(), 1u) << run.message;
    EXPECT_TRUE(Entries(dir / "out").empty()) << "output left behind";
  }
}

TEST(Generators, AFileThatCannotBeReadOrWrittenFailsTheSameWay) {
  const std::string title = std::string(QX_SOURCE_DIR) + "/data/title.txt";
  struct Case {
    const char* what;
    std::string shell;
    std::string source;
    std::string output;   // relative to the test's directory
    std::string message;  // what the message begins with
  };
  const Case cases[] = {
      {"a source that is not there", "", "absent.txt", "out/output", "absent.txt: cannot read"},
      {"an output directory that is not there", "", title, "none/output",
       "none/output: cannot write"},
      // The output is 42 kilobytes; the limit lets 4 of them be written.
      {"a disk that fills up while writing", "trap '' XFSZ; ulimit -f 8; ", title, "out/output",
       "out/output: cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    const std::string source = c.source[0] == '/' ? c.source : dir / c.source;
    const Outcome run = RunTool("gen_title", source, dir / c.output, c.shell);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.message.rfind(dir / c.message, 0), 0u) << run.message;
    EXPECT_EQ(SplitLines(run.message).size(), 1u) << run.message;
    EXPECT_TRUE(Entries(dir / "out").empty()) << "output left behind";
  }
}

TEST(Generators, TheRealSourcesGiveWhatTheBuildHas) {
  const std::string generated = std::string(QX_BINARY_DIR) + "/generated/";
  const std::string data = std::string(QX_DATA_DIR) + "/";
  const struct {
    const char* tool;
    const char* source;
    std::string built;
  } cases[] = {
      {"gen_font", "font8x8.txt", generated + "font8x8_data.cpp"},
      {"gen_images", "images.txt", generated + "images_data.cpp"},
      {"gen_title", "title.txt", generated + "title_data.cpp"},
      {"gen_help", "qvx_help.txt", data + "qvx.hlp"},
      {"gen_script", "demo_script.txt", generated + "demo_script_data.cpp"},
      {"gen_icon", "icon.txt", generated + "window_icon_data.cpp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    // Named as the build names it: the icon's output is chosen by its ending.
    const std::string name = std::filesystem::path(c.built).filename();
    const std::string output = dir / "out" + "/" + name;
    const std::string source = ReadText(std::string(QX_SOURCE_DIR) + "/data/" + c.source);
    const Outcome run = Generate(dir, c.tool, source, output);
    EXPECT_EQ(run.exit_code, 0) << run.message;
    EXPECT_EQ(run.message, "");
    EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{name});
    const std::string built = ReadText(c.built);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(ReadText(output) == built) << "differs from " << c.built;
  }
}

// Sources whose output the program could not read as it expects; the
// generators refuse them the same way as any broken source.
TEST(Generators, SourcesTheProgramCouldNotUseAreRefused) {
  std::string lines_25;
  for (int i = 0; i < 25; ++i) lines_25 += "line\n";
  const std::string font = FontWithADrawnGlyph();
  const struct {
    const char* tool;
    const char* what;
    std::string source;
  } cases[] = {
      // The help viewer shows at most 24 lines of 80 characters; 0x1A would
      // end its text and 0xFF start a page; a palette register has 2 bits
      // of each colour.
      {"gen_help", "a page of 25 lines", Palette() + "@page 1\n" + lines_25},
      {"gen_help", "an end-of-text byte",
       Palette() + "@page 1\na\x1A"
                   "b\n"},
      {"gen_help", "a marker byte", Palette() + "@page 1\na\xFF\n"},
      {"gen_help", "an intensity of 4", "@palette 4 0 0\n" + Palette().substr(15) + "@page 1\na\n"},
      {"gen_help", "pages out of order", Palette() + "@page 2\na\n"},
      {"gen_help", "text before the first page", Palette() + "stray\n@page 1\na\n"},
      // The demonstration's script is 798 bytes.
      {"gen_script", "797 bytes", "Space*797\n"},
      // A glyph is 8 rows of 8 pixels, or one rule, for every code in order.
      {"gen_font", "a long row", Edited(font, "#......#\n", "#......##\n")},
      {"gen_font", "a wrong character", Edited(font, "#......#\n", "#..x...#\n")},
      {"gen_font", "missing rows", Edited(font, "code 1 ; a drawn glyph\n........\n", "code 1\n")},
      {"gen_font", "codes out of order",
       Edited(font, "code 5 = block full\n", "code 6 = block full\n")},
      {"gen_font", "an unknown rule",
       Edited(font, "code 9 = block full\n", "code 9 = block half\n")},
      {"gen_font", "single and double on one axis",
       Edited(font, "code 9 = block full\n", "code 9 = box up double-down\n")},
      {"gen_font", "an arm twice", Edited(font, "code 9 = block full\n", "code 9 = box up up\n")},
      {"gen_font", "a stray row",
       Edited(font, "code 9 = block full\n", "code 9 = block full\n#.......\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ": " + c.what);
    TempDir dir;
    const Outcome run = Generate(dir, c.tool, c.source, dir / "out");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.message.rfind(dir / "in.txt:", 0), 0u) << run.message;
    EXPECT_TRUE(Entries(dir.path) == std::vector<std::string>{"in.txt"}) << "output left behind";
  }
}

TEST(Generators, HelpPagesComeOutAsTheViewerReadsThem) {
  const std::vector<uint8_t> out = Output("gen_help", Palette() + "@page 1\nA\n\n@page 2\n\nB\n");
  ASSERT_GT(out.size(), 48u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(std::string(out.begin() + 48, out.end()),
            "\r\n\xFF page 1\r\nA\r\n\xFF page 2\r\n\r\nB\r\n\xFF end\r\n");
}

TEST(Generators, FontGlyphsComeOutAsTheTable) {
  const std::vector<uint8_t> out = Output("gen_font", FontWithADrawnGlyph());
  const std::string table(out.begin(), out.end());
  EXPECT_NE(table.find("kFont8x8[256][8]"), std::string::npos);
  EXPECT_NE(table.find("{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81},"), std::string::npos);
}

}  // namespace
}  // namespace qx::test
