// SPDX-License-Identifier: MIT
// What every data generator shares. A generator reads a readable source from
// data/ into plain data, builds its output from that, and writes it:
//   tool OUTPUT SOURCE
// It fails in one way: a line "SOURCE:LINE: what is wrong" on standard error,
// exit status 1, and no output file (a stale one from an earlier run is
// removed too, so nothing half-made or out of date is left for the build).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/machine/safe_file.h"

namespace qx::gen {

// A fault in the source: the line it is on (0 for the file as a whole) and
// what is wrong there.
struct SourceError {
  int line;
  std::string what;
};

[[noreturn]] inline void Fail(int line, std::string what) {
  throw SourceError{line, std::move(what)};
}

// The source, one line at a time, with the number of the line last read.
class SourceLines {
 public:
  explicit SourceLines(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_) Fail(0, "cannot read");
  }

  // The next line without its line end (LF or CR LF); false at the end.
  bool next(std::string& text) {
    if (!std::getline(in_, text)) {
      if (in_.bad()) Fail(number_, "read error");
      return false;
    }
    ++number_;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
  }

  // The number of the line last read; at the end, the last line's.
  int number() const { return number_; }
  [[noreturn]] void fail(std::string what) const { Fail(number_, std::move(what)); }

 private:
  std::ifstream in_;
  int number_ = 0;
};

// The legend of an ASCII-art picture: "legend C COLOUR" lines, each
// character C standing for one colour, and the rows drawn with them.
template <typename Colour>
class Legend {
 public:
  // Reads "C COLOUR", the words after "legend". `read_colour(words)` takes
  // the colour: it fails on its own for one it can tell is malformed, or
  // gives nothing for one missing or out of range, which fails with `usage`.
  template <typename ReadColour>
  void read(std::istringstream& words, const SourceLines& source, const std::string& usage,
            ReadColour read_colour) {
    std::string symbol;
    if (!(words >> symbol) || symbol.size() != 1) source.fail(usage);
    const std::optional<Colour> colour = read_colour(words);
    if (!colour) source.fail(usage);
    if (!symbols_.emplace(symbol[0], *colour).second) source.fail("character defined twice");
  }

  // A row of exactly `width` characters, each in the legend: gives each
  // one's colour to `take` in turn.
  template <typename Take>
  void read_row(const std::string& text, const SourceLines& source, int width, Take take) const {
    if (int(text.size()) != width)
      source.fail("row of " + std::to_string(text.size()) + " characters, expected " +
                  std::to_string(width));
    for (char c : text) {
      const auto it = symbols_.find(c);
      if (it == symbols_.end()) source.fail(std::string("character '") + c + "' not in the legend");
      take(it->second);
    }
  }

 private:
  std::map<char, Colour> symbols_;
};

// printf onto the end of a string.
[[gnu::format(printf, 2, 3)]] inline void Appendf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const size_t end = out.size();
    out.resize(end + size_t(length) + 1);
    std::vsnprintf(out.data() + end, size_t(length) + 1, format, again);
    out.resize(end + size_t(length));
  }
  va_end(again);
}

// Writes the output whole or not at all, through a temporary file beside it
// that is renamed over it only when every write succeeded.
inline bool WriteOutput(const std::string& path, const std::string& bytes) {
  const int error = WriteFileSafely(path.c_str(), bytes.data(), bytes.size());
  if (error == 0) return true;
  std::fprintf(stderr, "%s: cannot write: %s\n", path.c_str(), std::strerror(error));
  return false;
}

// A generator's main: `generate` reads the source and returns the output's
// bytes, or throws SourceError.
template <typename Generate>
int RunGenerator(int argc, char** argv, const char* usage, Generate generate) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  const std::string output = argv[1], source = argv[2];
  try {
    SourceLines lines(source);
    if (WriteOutput(output, generate(lines))) return 0;
  } catch (const SourceError& error) {
    if (error.line > 0)
      std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), error.line, error.what.c_str());
    else
      std::fprintf(stderr, "%s: %s\n", source.c_str(), error.what.c_str());
  }
  std::remove(output.c_str());
  return 1;
}

}  // namespace qx::gen
