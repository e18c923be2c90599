// SPDX-License-Identifier: MIT
// Usage: gen_block OUTPUT INPUT
// Turns a readable Block (one line per Accord: a duration name and five note
// names) into a 145-byte block file: the marker 0xFF, then the five Voices'
// rows of 24 StaffPositions and the row of 24 DurationCodes.
#include <cctype>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/block_file.h"
#include "score/score_model.h"
#include "tools/generator.h"

namespace {

using qx::gen::SourceLines;

constexpr size_t kColumns = qx::kColumns;
constexpr size_t kVoices = qx::kVoices;
static_assert(qx::kBlockFileSize == 1 + size_t(qx::kRows) * kColumns);

struct Accord {
  uint8_t duration;        // DurationCode 1..10
  uint8_t notes[kVoices];  // StaffPositions, 0 for a silent Voice
};

// 0 when the name is unknown.
uint8_t DurationCode(const std::string& name) {
  // The source's names of the DurationCodes, longest first.
  static const char* const kNames[] = {"w.", "w", "h.", "h", "q.", "q", "e.", "e", "s.", "s"};
  static_assert(std::size(kNames) == size_t(qx::kShortestDuration - qx::kLongestDuration + 1));
  for (int code = qx::kLongestDuration; code <= qx::kShortestDuration; ++code)
    if (name == kNames[code - qx::kLongestDuration]) return uint8_t(code);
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
  return position >= qx::kLowestStaffPosition && position <= qx::kHighestStaffPosition ? position
                                                                                       : -1;
}

// One Accord line: the duration word already read, then five notes.
Accord ReadAccord(const std::string& duration, std::istringstream& words,
                  const SourceLines& source) {
  Accord accord{DurationCode(duration), {}};
  if (accord.duration == 0) source.fail("unknown duration '" + duration + "'");
  std::string word;
  for (uint8_t& note : accord.notes) {
    if (!(words >> word)) source.fail("fewer than five Voices");
    const int position = StaffPosition(word);
    if (position < 0) source.fail("note out of range '" + word + "'");
    note = static_cast<uint8_t>(position);
  }
  if (words >> word) source.fail("more than five Voices");
  return accord;
}

std::vector<Accord> ReadAccords(SourceLines& source) {
  std::vector<Accord> accords;
  std::string text;
  while (source.next(text)) {
    std::istringstream words(text);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    if (accords.size() == kColumns) source.fail("more than 24 Accords");
    accords.push_back(ReadAccord(word, words, source));
  }
  return accords;
}

// The marker, then the Block row by row as the Score keeps it; columns after
// the last Accord stay empty.
std::string BuildBlockFile(const std::vector<Accord>& accords) {
  std::string rows[kVoices + 1];
  for (std::string& row : rows) row.assign(kColumns, '\0');
  for (size_t column = 0; column < accords.size(); ++column) {
    for (size_t voice = 0; voice < kVoices; ++voice)
      rows[voice][column] = char(accords[column].notes[voice]);
    rows[kVoices][column] = char(accords[column].duration);
  }
  std::string file(1, char(qx::kBlockFileMarker));
  for (const std::string& row : rows) file += row;
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  return qx::gen::RunGenerator(argc, argv, "gen_block OUTPUT INPUT", [](SourceLines& source) {
    return BuildBlockFile(ReadAccords(source));
  });
}
