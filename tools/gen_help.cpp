// Usage: gen_help OUTPUT INPUT
// Turns the readable help source into the help file: the 48-byte palette
// header (16 entries of blue, green, red intensities 0..3), then a marker line
// (0xFF) before every page and one after the last, CRLF line ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxLines = 24;
constexpr size_t kMaxColumns = 80;

struct Page {
  int number;
  std::vector<std::string> lines;
};

int Fail(const std::string& where, const std::string& why) {
  std::fprintf(stderr, "gen_help: %s: %s\n", where.c_str(), why.c_str());
  return 1;
}

// Bytes that would break the reader: line ends, the end-of-text and marker bytes.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F || c == 0xFF) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_help OUTPUT INPUT\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) return Fail(argv[2], "cannot read");
  std::vector<uint8_t> palette;
  std::vector<Page> pages;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const std::string where = std::string(argv[2]) + ":" + std::to_string(number);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.rfind("@#", 0) == 0) continue;
    if (text.rfind("@palette", 0) == 0) {
      std::istringstream values(text.substr(8));
      int c[3];
      if (!(values >> c[0] >> c[1] >> c[2])) return Fail(where, "three intensities expected");
      for (int v : c) {
        if (v < 0 || v > 3) return Fail(where, "intensity outside 0..3");
        palette.push_back(static_cast<uint8_t>(v));
      }
      continue;
    }
    if (text.rfind("@page", 0) == 0) {
      const int n = std::atoi(text.c_str() + 5);
      if (n != static_cast<int>(pages.size()) + 1)
        return Fail(where, "pages must be numbered 1, 2, ...");
      pages.push_back({n, {}});
      continue;
    }
    if (!text.empty() && text[0] == '@') return Fail(where, "unknown directive");
    if (pages.empty()) {
      if (text.empty()) continue;
      return Fail(where, "text before the first page");
    }
    if (!Printable(text)) return Fail(where, "control or marker byte in the text");
    if (text.size() > kMaxColumns) return Fail(where, "line longer than 80 characters");
    pages.back().lines.push_back(text);
  }
  if (palette.size() != 48) return Fail(argv[2], "16 palette entries expected");
  for (Page& page : pages) {
    while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    if (page.lines.size() > kMaxLines)
      return Fail(argv[2], "page " + std::to_string(page.number) + " has more than 24 lines");
  }

  std::string out(palette.begin(), palette.end());
  out += "\r\n";
  auto marker = [&out](const std::string& note) { out += "\xFF" + note + "\r\n"; };
  for (const Page& page : pages) {
    marker(" page " + std::to_string(page.number));
    for (const std::string& line : page.lines) out += line + "\r\n";
  }
  marker(" end");

  FILE* file = std::fopen(argv[1], "wb");
  if (!file) return Fail(argv[1], "cannot write");
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok ? 0 : Fail(argv[1], "write failed");
}
