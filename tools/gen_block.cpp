// Usage: gen_block OUTPUT INPUT
// Turns a readable Block (one line per Accord: a duration name and five note
// names) into a 145-byte block file: the marker 0xFF, then the five Voices'
// rows of 24 StaffPositions and the row of 24 DurationCodes.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kColumns = 24;
constexpr int kVoices = 5;

int Fail(const std::string& where, const std::string& why) {
  std::fprintf(stderr, "gen_block: %s: %s\n", where.c_str(), why.c_str());
  return 1;
}

// 0 when the name is unknown.
int DurationCode(const std::string& name) {
  static const char* const kNames[] = {"w.", "w", "h.", "h", "q.", "q", "e.", "e", "s.", "s"};
  for (int code = 1; code <= 10; ++code)
    if (name == kNames[code - 1]) return code;
  return 0;
}

// StaffPosition 1 is A1, one position per semitone; -1 when not a note in range.
int StaffPosition(const std::string& name) {
  if (name == "-") return 0;
  static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G above C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
  int semitone = kSemitone[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#') ++semitone, ++i;
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  const int midi = 12 * (name[i] - '0' + 1) + semitone;
  const int position = midi - 32;  // A1 is MIDI 33
  return position >= 1 && position <= 56 ? position : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_block OUTPUT INPUT\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) return Fail(argv[2], "cannot read");
  uint8_t block[6][kColumns] = {};
  int column = 0;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const std::string where = std::string(argv[2]) + ":" + std::to_string(number);
    std::istringstream line(text);
    std::string word;
    if (!(line >> word) || word[0] == '#') continue;
    if (column == kColumns) return Fail(where, "more than 24 Accords");
    const int code = DurationCode(word);
    if (code == 0) return Fail(where, "unknown duration '" + word + "'");
    for (int voice = 0; voice < kVoices; ++voice) {
      if (!(line >> word)) return Fail(where, "fewer than five Voices");
      const int position = StaffPosition(word);
      if (position < 0) return Fail(where, "note out of range '" + word + "'");
      block[voice][column] = static_cast<uint8_t>(position);
    }
    if (line >> word) return Fail(where, "more than five Voices");
    block[5][column] = static_cast<uint8_t>(code);
    ++column;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return Fail(argv[1], "cannot write");
  const uint8_t marker = 0xFF;
  const bool ok = std::fwrite(&marker, 1, 1, out) == 1 &&
                  std::fwrite(block, 1, sizeof block, out) == sizeof block;
  return std::fclose(out) == 0 && ok ? 0 : Fail(argv[1], "write failed");
}
