// SPDX-License-Identifier: MIT
// The Score model: its limits, its value types' tables, and the Score with
// the editing state (the score's section of the program's state).
#pragma once

#include <cstdint>

namespace qx {

inline constexpr int kBlocks = 42;
inline constexpr int kRows = 6;  // rows 1..5 Voices, row 6 DurationCode
inline constexpr int kColumns = 24;
inline constexpr int kVoices = 5;
inline constexpr int kDurationRow = 6;
// StaffPositions 1..56 are notes; 0 is no note.
inline constexpr int kLowestStaffPosition = 1;
inline constexpr int kHighestStaffPosition = 56;
// DurationCodes 1..10 (1 the longest note value); 0 is an empty column.
inline constexpr int kLongestDuration = 1;
inline constexpr int kShortestDuration = 10;

// Where editing starts: the pitch cursor on StaffPosition 27 (the B below
// middle C) and the note value of DurationCode 8 (an eighth).
inline constexpr int16_t kStartPitchCursor = 27;
inline constexpr int16_t kStartDuration = 8;

enum class EditingMode : uint8_t { AccordEditing = 0, VoiceEditing = 1 };

struct ScoreState {
  // Score[b - 1][r - 1][k - 1]: Block b, row r, column k; the storage order
  // of a Block is row after row, as in a block file.
  uint8_t Score[kBlocks][kRows][kColumns] = {};
  uint8_t CurrentBlock = 1;
  int16_t CurrentColumn = 1;
  int16_t PitchCursor = kStartPitchCursor;
  int16_t CurrentDuration = kStartDuration;
  EditingMode EditMode = EditingMode::AccordEditing;
  bool VoiceEnabled[kVoices + 1] = {false, true, false, false, false, false};  // [1..5]
  bool ScoreSaved = true;

  // Cell access, 1-based as everywhere in the program.
  uint8_t& cell(int block, int row, int column) { return Score[block - 1][row - 1][column - 1]; }
  uint8_t& pitch(int voice, int column) { return cell(CurrentBlock, voice, column); }
  uint8_t& duration(int column) { return cell(CurrentBlock, kDurationRow, column); }
};

// Screen row of each StaffPosition 1..56 (index 0 holds 88, unused);
// negative entries are sharps.
extern const int16_t StaffPositionTable[kHighestStaffPosition + 1];
// Length of each DurationCode 1..10 in thirty-second notes (index 0: 0).
extern const uint8_t DurationLengthTable[kShortestDuration + 1];

inline bool IsSharp(int p) { return StaffPositionTable[p] < 0; }
inline int StaffY(int p) {
  int v = StaffPositionTable[p];
  return v < 0 ? -v : v;
}
inline int AccordX(int k) { return 25 * k + 21; }

// Every cell of all 42 Blocks to 0.
void ClearScore(ScoreState& score);

}  // namespace qx
