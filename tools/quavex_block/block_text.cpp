// SPDX-License-Identifier: MIT
#include "tools/quavex_block/block_text.h"

#include <cctype>
#include <iterator>
#include <sstream>

#include "platform/machine/shown_text.h"
#include "score/score_model.h"

namespace qx::block_text {
namespace {

using gen::SourceLines;

// Turns the cells of a Block into lines of text and back. A Block is 144 bytes in rows of 24
// columns: five rows of staff positions, one per Voice, then a row of duration codes. ReadText
// splits a text into words, tracks which Block and column it has reached and hands each Accord
// line to ReadColumn. BlockText and ScoreText go the other way through AppendColumns. Both
// directions share the name tables below, and zero means nothing in a cell, so the reader relies
// on cells that start zeroed.
constexpr size_t kColumns = size_t(qx::kColumns);
constexpr size_t kVoices = size_t(qx::kVoices);
static_assert(kBlockCells == size_t(qx::kRows) * kColumns);
static_assert(kBlocks == qx::kBlocks);

// The names of the DurationCodes 1..10: whole, half, quarter, eighth and
// sixteenth, each dotted before plain.
constexpr const char* kDurationNames[] = {"w.", "w", "h.", "h", "q.", "q", "e.", "e", "s.", "s"};
// The lookups index by code less kLongestDuration, so "q" at index 5 is code 6. A code without a
// name would read past the table.
static_assert(std::size(kDurationNames) == size_t(kShortestDuration - kLongestDuration + 1));
constexpr const char* kNoteNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
// StaffPosition 1 is A1, MIDI note 33.
constexpr int kMidiOfPositionZero = 32;
// The same sign stands for a silent note, a missing duration and, alone on a line, an empty
// column.
constexpr const char* kSilent = "-";

// 0 when the name is unknown.
uint8_t DurationCode(const std::string& name) {
  for (int code = kLongestDuration; code <= kShortestDuration; ++code)
    if (name == kDurationNames[code - kLongestDuration]) return uint8_t(code);
  return 0;
}

// StaffPosition 1 is A1, one position per semitone; -1 when not a note in range.
int StaffPosition(const std::string& name) {
  // Silence is a valid result, 0, so callers must test for a negative value to find an error.
  if (name == kSilent) return 0;
  static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G above C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
  int semitone = kSemitone[name[0] - 'A'];
  size_t i = 1;
  // The sharp is added without wrapping: "B#3" gives semitone 12 and so the same position as "C4".
  // Flats have no spelling here.
  if (name[i] == '#') ++semitone, ++i;
  // Exactly one digit must remain. The length is tested first, so "A#" fails before a digit is
  // looked for.
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  // C4 gives 12 * (4 + 1) + 0 - 32 = 28, and E6 gives 12 * 7 + 4 - 32 = 56.
  const int position = 12 * (name[i] - '0' + 1) + semitone - kMidiOfPositionZero;
  return position >= kLowestStaffPosition && position <= kHighestStaffPosition ? position : -1;
}

// Inverse of StaffPosition: 28 is MIDI 60, where 60 % 12 picks "C" and 60 / 12 - 1 gives octave 4.
// Only sharps are written, so a text with "E#4" comes back as "F4".
std::string NoteName(int position) {
  if (position == 0) return kSilent;
  const int midi = position + kMidiOfPositionZero;
  return kNoteNames[midi % 12] + std::to_string(midi / 12 - 1);
}

// The words of a line up to a comment (a word that begins with "#").
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  // Only a word's first character is tested, so the sharp in "C#4" does not start a comment.
  for (std::string word; in >> word && word[0] != '#';) words.push_back(word);
  return words;
}

// One column from an Accord line: a duration and five notes, or "-" alone
// for an empty column.
void ReadColumn(const std::vector<std::string>& words, const SourceLines& source, uint8_t* cells,
                size_t column) {
  const bool empty = words[0] == kSilent;
  const uint8_t duration = empty ? 0 : DurationCode(words[0]);
  if (!empty && duration == 0) source.fail("unknown duration '" + ShownText(words[0]) + "'");
  // The cells are left untouched, which makes an empty column only because they were zero before.
  // With notes after it, "-" instead means notes without a duration.
  if (empty && words.size() == 1) return;
  if (words.size() < 1 + kVoices) source.fail("fewer than five Voices");
  if (words.size() > 1 + kVoices) source.fail("more than five Voices");
  for (size_t voice = 0; voice < kVoices; ++voice) {
    const int position = StaffPosition(words[1 + voice]);
    if (position < 0) source.fail("note out of range '" + ShownText(words[1 + voice]) + "'");
    cells[voice * kColumns + column] = uint8_t(position);
  }
  cells[kVoices * kColumns + column] = duration;
}

void AppendColumn(std::string& out, const uint8_t* cells, size_t column) {
  const uint8_t duration = cells[kVoices * kColumns + column];
  bool any_note = false;
  for (size_t voice = 0; voice < kVoices; ++voice)
    any_note |= cells[voice * kColumns + column] != 0;
  // A column with notes but no duration must not be shortened to "-", or its notes would be lost
  // when read back.
  if (duration == 0 && !any_note) {
    out += "-\n";
    return;
  }
  gen::Appendf(out, "%-4s", duration == 0 ? kSilent : kDurationNames[duration - kLongestDuration]);
  for (size_t voice = 0; voice < kVoices; ++voice) {
    const std::string note = NoteName(cells[voice * kColumns + column]);
    gen::Appendf(out, voice + 1 < kVoices ? "%-4s" : "%s\n", note.c_str());
  }
}

void AppendColumns(std::string& out, const uint8_t* cells) {
  // Empty columns at the end are dropped, while those in between are written as "-" to keep later
  // columns in their places.
  size_t used = 0;  // columns up to the last that holds anything
  for (size_t column = 0; column < kColumns; ++column)
    for (size_t row = 0; row <= kVoices; ++row)
      if (cells[row * kColumns + column] != 0) used = column + 1;
  for (size_t column = 0; column < used; ++column) AppendColumn(out, cells, column);
}

const char* const kFormatNote =
    "# One line per column: the duration (w. w h. h q. q e. e s. s, dotted whole to\n"
    "# sixteenth) and the notes of Voices 1 to 5 (A1 to E6, \"-\" silent); a line \"-\"\n"
    "# is an empty column. quavex-block to-block turns this text back into the file.\n";

}  // namespace

void ReadText(SourceLines& source, Blocks& out) {
  std::string text;
  size_t columns = 0;
  int block = 0;          // the Block being read; 0 before any
  bool numbered = false;  // Blocks are given by "block N" lines
  while (source.next(text)) {
    const std::vector<std::string> words = Words(text);
    if (words.empty()) continue;
    if (words[0] == "block") {
      int number = 0;
      // Comparing the number printed again with the word rejects "07", "+7" and "7x", which the
      // stream alone would accept.
      if (words.size() != 2 || !(std::istringstream(words[1]) >> number) ||
          std::to_string(number) != words[1] || number < 1 || number > kBlocks)
        source.fail("'block' needs a Block number from 1 to 42");
      if (block != 0 && !numbered) source.fail("'block' after Accords of no Block");
      for (int given : out.given)
        if (given == number) source.fail("Block " + std::to_string(number) + " given twice");
      block = number;
      numbered = true;
      out.given.push_back(number);
      columns = 0;
      continue;
    }
    // An Accord line before any "block" line opens Block 1 implicitly; numbered stays false, so a
    // later "block" line is refused.
    if (block == 0) {
      block = 1;
      out.given.push_back(1);
    }
    // Checked before the column is stored: after 24 Accords columns is 24, one past the last valid
    // index.
    if (columns == kColumns) source.fail("more than 24 Accords");
    ReadColumn(words, source, out.cells[block - 1], columns++);
  }
}

std::string BlockText(const uint8_t* cells, const std::string& from) {
  std::string out = "# " + from + ", a block file, as text.\n" + kFormatNote + "\n";
  AppendColumns(out, cells);
  return out;
}

std::string ScoreText(const uint8_t* score_cells, const std::string& from) {
  std::string out = "# " + from +
                    ", a Score file, as text: its Blocks that hold anything, each\n"
                    "# after a line \"block N\".\n" +
                    kFormatNote;
  for (int b = 0; b < kBlocks; ++b) {
    const uint8_t* cells = score_cells + size_t(b) * kBlockCells;
    bool any = false;
    for (size_t i = 0; i < kBlockCells; ++i) any |= cells[i] != 0;
    // Skipped Blocks leave no trace but a gap in the numbers, which is enough for ReadText to put
    // the others back in place.
    if (!any) continue;
    gen::Appendf(out, "\nblock %d\n", b + 1);
    AppendColumns(out, cells);
  }
  return out;
}

}  // namespace qx::block_text
