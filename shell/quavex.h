// One run of the program: every piece of its state as plain data, set up
// once. Each command is a function of this object; each test builds a fresh
// one on a fresh headless machine.
#pragma once

#include <cstdint>

#include "platform/graphics_types.h"
#include "platform/machine.h"

namespace qx {

inline constexpr int kBlocks = 42;
inline constexpr int kRows = 6;  // rows 1..5 Voices, row 6 DurationCode
inline constexpr int kColumns = 24;
inline constexpr int kVoices = 5;
inline constexpr int kDurationRow = 6;
inline constexpr int kScriptLength = 798;

enum class EditingMode : uint8_t { AccordEditing = 0, VoiceEditing = 1 };
enum class Facing : uint8_t { Right, Left };

struct CursorSprite {
  int16_t x = 46;
  int16_t y = 0;
  Facing facing = Facing::Right;
  SavedImage save_under;
};

struct Quavex {
  explicit Quavex(Machine& machine) : m(machine) {}
  Quavex(const Quavex&) = delete;
  Quavex& operator=(const Quavex&) = delete;

  Machine& m;

  // ---- Score and editing state ----------------------------------------
  // score[b - 1][r - 1][k - 1]: Block b, row r, column k; the storage order
  // of a Block is row after row, as in a block file.
  uint8_t score[kBlocks][kRows][kColumns] = {};
  uint8_t CurrentBlock = 1;
  int16_t CurrentColumn = 1;
  int16_t PitchCursor = 27;
  int16_t CurrentDuration = 8;
  EditingMode EditMode = EditingMode::AccordEditing;
  bool VoiceEnabled[kVoices + 1] = {false, true, false, false, false, false};  // [1..5]
  bool ScoreSaved = true;
  bool SoundCues = true;

  // ---- key reader -------------------------------------------------------
  // The key bytes the reader plays: the DemoScript unless a test plays its own.
  const uint8_t* Script = nullptr;  // nullptr: DemoScript
  uint16_t ScriptLength = kScriptLength;
  uint16_t ScriptPosition = 0;
  uint64_t script_bytes_taken = 0;  // over all rounds
  uint64_t script_starts = 0;       // times byte 0 was taken
  uint8_t HelpContext = 4;
  volatile uint8_t KeyDownTable[129] = {};
  bool keyboard_hook_installed = false;

  // ---- screen -------------------------------------------------------------
  bool VgaDetected = false;
  int TextPage = 0;
  uint8_t WorkingPalette[16][3] = {};
  CursorSprite Cursor;
  uint8_t ShownKeyMarks[7] = {};  // [1..5] Voices, [6] pitch cursor

  // ---- sound ----------------------------------------------------------------
  uint16_t Tempo = 1000;
  uint16_t Transposition = 0;
  uint32_t SpeedCount = 0;
  int SpeedClass = 0;
  uint16_t WorkIncrementTable[119] = {};
  // calibration shared with the tick hook
  volatile uint32_t calibration_counter = 0;
  volatile bool calibration_started = false;
  volatile bool calibration_done = false;
  volatile uint32_t calibration_result = 0;

  // ---- files --------------------------------------------------------------
  char CurrentFileName[256] = {};  // at most 255 characters, NUL-terminated

  // ---- end ------------------------------------------------------------------
  bool ended = false;
  int exit_code = 0;
  const char* end_how = nullptr;

  // Cell access, 1-based as everywhere in the program.
  uint8_t& cell(int block, int row, int column) { return score[block - 1][row - 1][column - 1]; }
  uint8_t& pitch(int voice, int column) { return cell(CurrentBlock, voice, column); }
  uint8_t& duration(int column) { return cell(CurrentBlock, kDurationRow, column); }
};

}  // namespace qx
