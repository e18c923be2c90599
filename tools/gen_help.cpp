// SPDX-License-Identifier: MIT
// Usage: gen_help OUTPUT INPUT
// Turns the readable help source into the help file: the 48-byte palette
// header (16 entries of blue, green, red intensities 0..3), then a marker line
// (0xFF) before every page and one after the last, CRLF line ends.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "files/help_file.h"
#include "tools/generator.h"

namespace {

using qx::gen::SourceLines;

constexpr size_t kPaletteBytes = 16 * 3;
constexpr size_t kMaxLines = qx::kHelpPageLines;
constexpr size_t kMaxColumns = qx::kHelpLineColumns;

struct PageLine {
  int source_line;
  std::string text;
};

struct Page {
  int number;
  std::vector<PageLine> lines;
};

struct HelpSource {
  std::string palette;  // intensities, three bytes an entry
  std::vector<Page> pages;
};

// Bytes that would break the reader: line ends, the end-of-text and marker bytes.
bool Printable(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0xFF) return false;
  }
  return true;
}

// "@palette B G R": one entry of intensities 0..3.
void ReadPaletteEntry(std::istringstream& words, const SourceLines& source, HelpSource& help) {
  if (help.palette.size() == kPaletteBytes) source.fail("more than 16 palette entries");
  int values[3];
  std::string rest;
  if (!(words >> values[0] >> values[1] >> values[2]) || words >> rest)
    source.fail("three intensities expected");
  for (int v : values) {
    if (v < 0 || v > 3) source.fail("intensity outside 0..3");
    help.palette += char(v);
  }
}

// "@page N": pages come in order from 1.
void ReadPageStart(std::istringstream& words, const SourceLines& source, HelpSource& help) {
  int number = 0;
  std::string rest;
  if (!(words >> number) || words >> rest) source.fail("@page needs one page number");
  if (number != int(help.pages.size()) + 1) source.fail("pages must be numbered 1, 2, ...");
  help.pages.push_back({number, {}});
}

void ReadTextLine(const std::string& text, const SourceLines& source, HelpSource& help) {
  if (help.pages.empty()) {
    if (text.empty()) return;
    source.fail("text before the first page");
  }
  if (!Printable(text)) source.fail("control or marker byte in the text");
  if (text.size() > kMaxColumns) source.fail("line longer than 80 characters");
  help.pages.back().lines.push_back({source.number(), text});
}

// A page is done: its trailing empty lines are dropped, and what is left must fit.
void ClosePage(Page& page) {
  while (!page.lines.empty() && page.lines.back().text.empty()) page.lines.pop_back();
  if (page.lines.size() > kMaxLines)
    qx::gen::Fail(page.lines[kMaxLines].source_line,
                  "page " + std::to_string(page.number) + " has more than 24 lines");
}

HelpSource ReadHelp(SourceLines& source) {
  HelpSource help;
  std::string text;
  while (source.next(text)) {
    if (text.rfind("@#", 0) == 0) continue;
    if (text.empty() || text[0] != '@') {
      ReadTextLine(text, source, help);
      continue;
    }
    std::istringstream words(text);
    std::string directive;
    words >> directive;
    if (directive == "@palette") {
      ReadPaletteEntry(words, source, help);
    } else if (directive == "@page") {
      if (!help.pages.empty()) ClosePage(help.pages.back());
      ReadPageStart(words, source, help);
    } else {
      source.fail("unknown directive");
    }
  }
  if (!help.pages.empty()) ClosePage(help.pages.back());
  if (help.palette.size() != kPaletteBytes)
    source.fail(std::to_string(help.palette.size() / 3) + " palette entries, 16 expected");
  return help;
}

std::string BuildHelpFile(const HelpSource& help) {
  std::string out = help.palette + "\r\n";
  auto marker = [&out](const std::string& note) { out += "\xFF" + note + "\r\n"; };
  for (const Page& page : help.pages) {
    marker(" page " + std::to_string(page.number));
    for (const PageLine& line : page.lines) out += line.text + "\r\n";
  }
  marker(" end");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return qx::gen::RunGenerator(argc, argv, "gen_help OUTPUT INPUT",
                               [](SourceLines& source) { return BuildHelpFile(ReadHelp(source)); });
}
