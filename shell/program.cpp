/*
 * Starts the editor, then turns keys into commands until an exception ends the run. Each pass of
 * the loop dispatches at most one key, as an ordinary or a special one, and then brings the column
 * and Block the command left back into range. All functions work on the one Quavex object, whose
 * defaults must be set before Startup runs. Code further down stops the program through EndProgram
 * or FailProgram; their ProgramEnd is caught in RunProgram, which records the exit code and
 * returns it.
 */
#include "shell/program.h"

#include <cstdio>
#include <exception>

#include "files/menus.h"
#include "score/editing.h"
#include "score/score_model.h"
#include "score/transposition.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "screen/startup.h"
#include "shell/key_reader.h"
#include "shell/quavex.h"
#include "sound/pitch.h"

namespace qx {
namespace {

// The editor's state before the start-up sequence runs.
void SetDefaults(Quavex& q) {
  q.ScriptPosition = 0;
  q.HelpContext = 4;
  q.SoundCues = true;
  q.TextPage = 0;
  q.CurrentBlock = 1;
  q.EditMode = EditingMode::AccordEditing;
  q.Cursor.x = 46;
  q.Cursor.y = 0;
  q.Cursor.facing = Facing::Right;
  q.CurrentColumn = 1;
  for (int v = 1; v <= kVoices; ++v) q.VoiceEnabled[v] = v == 1;
  q.ScoreSaved = true;
}

// The arguments are tested after Startup, so the start-up sequence is entered with SoundCues true
// even when they then switch it off.
void StartProgram(Quavex& q) {
  SetDefaults(q);
  Startup(q);
  q.CurrentFileName[0] = '\0';
  if (q.m.arg_count() > 0) q.SoundCues = false;
  ChangeTransposition(q, true);
  DrawVoiceBoxes(q, true);
  q.CurrentDuration = 8;
  q.PitchCursor = 27;
  DrawDurationMarker(q);
}

// Gives the display and the keyboard back; safe to repeat.
void LeaveInOrder(Quavex& q) {
  // The test keeps a second call from closing the graphics twice. That happens on each ordinary
  // end: EndProgram calls this before it throws, and Finish calls it again.
  if (q.m.in_graphics()) q.m.close_graph();
  RemoveKeyboardHook(q);
}

int Finish(Quavex& q, int exit_code, const char* how) {
  LeaveInOrder(q);
  q.ended = true;
  q.exit_code = exit_code;
  q.end_how = how;
  q.m.events().end(exit_code, how);
  return exit_code;
}

void MoveCursorToPitch(Quavex& q, int column) {
  MoveCursor(q, int16_t(AccordX(column)), int16_t(StaffY(q.PitchCursor)));
}

}  // namespace

// Nothing but an exception leaves the endless loop, so a normal end also arrives as a ProgramEnd,
// with its own code and reason.
int RunProgram(Quavex& q) {
  try {
    StartProgram(q);
    for (;;) MainLoopIteration(q);
  } catch (const ProgramEnd& end) {
    return Finish(q, end.exit_code, end.how);
  } catch (const std::exception& failure) {
    LeaveInOrder(q);
    std::fprintf(stderr, "quavex: unexpected failure: %s\n", failure.what());
    return Finish(q, 1, "failure");
  }
}

void MainLoopIteration(Quavex& q) {
  q.HelpContext = 4;
  if (KeyWaiting(q)) {
    // A code of 0 announces a special key, and its scan code must be read at once. Ins, for
    // example, is 0 and then 82; left for the next pass, the 82 would be taken for the letter R
    // and toggle the edit mode.
    const uint8_t code = NextKey(q);
    if (code != 0)
      DispatchOrdinaryKey(q, code);
    else
      DispatchSpecialKey(q, NextKey(q));
  }
  EndOfIteration(q);
}

void DispatchOrdinaryKey(Quavex& q, uint8_t code) {
  switch (code) {
    case 'R':
    case 'r':
    case 138:  // the Cyrillic letters on the R key
    case 170:
      ToggleEditMode(q);
      break;
    case 'S':
    case 's':
    case 155:  // the Cyrillic letters on the S key
    case 235:
      ToggleSoundCues(q);
      break;
    case 't':
      TempoDialog(q);
      break;
    case '1':
      TransposeScore(q);
      break;
    case 2:
      DurationUpKey(q);
      break;
    case 3:
      DurationDownKey(q);
      break;
    case 13:
      TraceBlock(q);
      break;
    case 32:
      EnterNote(q);
      break;
    default:
      break;
  }
}

void DispatchSpecialKey(Quavex& q, uint8_t scan) {
  switch (scan) {
    case 59:  // F1 .. F5
    case 60:
    case 61:
    case 62:
    case 63:
      // Scan codes 59 to 63 become Voices 1 to 5: F3 is 61, and 61 - 58 = 3.
      ToggleVoice(q, scan - 58);
      break;
    case 64:  // F6
      ToggleEditMode(q);
      break;
    case 68:  // F10
      F10Menu(q);
      break;
    case 82:  // Ins
      InsertColumn(q);
      break;
    case 72:  // Up
      PitchCursorUp(q);
      break;
    case 80:  // Down
      PitchCursorDown(q);
      break;
    case 77:  // Right
      ColumnRight(q);
      break;
    case 75:  // Left
      ColumnLeft(q);
      break;
    case 71:  // Home
      HomeKey(q);
      break;
    case 79:  // End
      EndKey(q);
      break;
    case 73:  // PgUp
      PgUpKey(q);
      break;
    case 81:  // PgDn
      PgDnKey(q);
      break;
    case 83:  // Del
      DeleteNotes(q);
      break;
    default:  // F7, F8, F9 and the rest do nothing here
      break;
  }
}

void EndOfIteration(Quavex& q) {
  // Commands may leave the column one past either end: that is a change of Block.
  if (q.CurrentColumn > kColumns) {
    // With 24 columns, column 25 in Block 3 becomes column 1 of Block 4. In Block 42, the last,
    // the column is set back to 24 and nothing is redrawn.
    q.CurrentColumn = 1;
    if (q.CurrentBlock < kBlocks) {
      ++q.CurrentBlock;
      RedrawBlock(q);
    } else {
      q.CurrentColumn = kColumns;
    }
  }
  if (q.CurrentColumn < 1) {
    // Column 0 in Block 2 becomes column 24 of Block 1; in Block 1 the column goes back to 1.
    q.CurrentColumn = kColumns;
    if (q.CurrentBlock > 1) {
      --q.CurrentBlock;
      RedrawBlock(q);
    } else {
      q.CurrentColumn = 1;
    }
  }
  MoveCursorToPitch(q, q.CurrentColumn);
  UpdateKeyMarkers(q, q.CurrentColumn, q.PitchCursor);
  AltPreview(q);
}

void TraceBlock(Quavex& q) {
  ShowMessage(q, msg::kTracing, 2, 1);
  for (int k = 1; k <= kColumns; ++k) {
    // The key is tested before the duration, so once for each column reached, empty ones included.
    if (KeyHeld(q, 1)) break;  // Esc
    if (q.duration(k) == 0) continue;
    MoveCursorToPitch(q, k);
    PlayAccord(q, k);
    // Set after the Accord has played, so the cursor ends on the last column heard. With notes in
    // columns 1, 2 and 5 that is 5; if Esc is held from the start or the Block is empty,
    // CurrentColumn keeps its value.
    q.CurrentColumn = int16_t(k);
  }
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

void AltPreview(Quavex& q) {
  // The test takes the script's Alt byte even when the Accord is empty.
  const bool alt = KeyHeld(q, 56);
  if (alt && q.duration(q.CurrentColumn) > 0) PlayAccord(q, q.CurrentColumn);
}

// Does not return: the throw unwinds to RunProgram, so the caller's remaining statements are
// skipped.
void EndProgram(Quavex& q, int exit_code, const char* how) {
  LeaveInOrder(q);
  throw ProgramEnd{exit_code, how};
}

void FailProgram(Quavex& q, const char* message) {
  // Leaving the graphics first lets the message go out once the display is given back; EndProgram
  // then repeats the call, which LeaveInOrder allows.
  LeaveInOrder(q);
  std::fprintf(stderr, "quavex: %s\n", message);
  EndProgram(q, 1, "failure");
}

}  // namespace qx
