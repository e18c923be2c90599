// SPDX-License-Identifier: MIT
#include "shell/main_loop.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "core/key_source.h"
#include "core/keys.h"
#include "core/program_end.h"
#include "core/quavex.h"
#include "editing/editing.h"
#include "editing/playback.h"
#include "editing/tempo_dialog.h"
#include "editing/transposition.h"
#include "files/files_state.h"
#include "files/menus.h"
#include "files/save_files.h"
#include "files/score_file.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "screen/screen_state.h"
#include "screen/startup.h"
#include "shell/key_reader.h"
#include "sound/pitch.h"
#include "sound/sound_state.h"

namespace qx {
namespace {

// The editor's state before the start-up sequence runs.
void SetDefaults(Quavex& q) {
  q.key_reader.ScriptPosition = 0;
  q.HelpContext = kEditorHelpPage;
  q.sound.SoundCues = true;
  q.screen.TextPage = 0;
  q.score.CurrentBlock = 1;
  q.score.EditMode = EditingMode::AccordEditing;
  q.screen.Cursor.x = kCursorStartX;
  q.screen.Cursor.y = 0;
  q.screen.Cursor.facing = Facing::Right;
  q.score.CurrentColumn = 1;
  // Just Voice 1 starts switched on: the comparison gives true for v = 1 and false for 2 up to
  // kVoices. Voices count from 1, so element 0 is not written.
  for (int v = 1; v <= kVoices; ++v) q.score.VoiceEnabled[v] = v == 1;
  q.score.ScoreSaved = true;
}

// SetDefaults has to come before Startup, which would otherwise run on unset state. The arguments
// are looked at after Startup, so the start-up sequence is entered with SoundCues still true. What
// follows sets up the editor itself and, hands-on, puts in a given Score.
void StartProgram(Quavex& q) {
  SetDefaults(q);
  Startup(q);
  // Hands-on, a close of the window asks about an unsaved Score first; not
  // during the start-up, where nothing can be unsaved and a close would wait
  // for the editor's first key read.
  q.m.ask_before_close(q.hands_on);
  q.files.CurrentFileName[0] = '\0';
  if (q.m.arg_count() > 0) q.sound.SoundCues = false;
  ChangeTransposition(q, true);
  DrawVoiceBoxes(q, true);
  q.score.CurrentDuration = kStartDuration;
  q.score.PitchCursor = kStartPitchCursor;
  DrawDurationMarker(q);
  if (q.hands_on && q.start_score) {
    uint8_t file[kScoreFileSize];
    // memcpy takes kScoreFileSize bytes whatever is there, so start_score must point to at least
    // that many. RedrawBlock comes last so that the screen shows the cells just filled.
    std::memcpy(file, q.start_score, sizeof file);
    ScoreFromFile(file, &q.score.Score[0][0][0]);
    RedrawBlock(q);
  }
}

// Each handled end of RunProgram comes through here, so the state, the end event and the returned
// code agree. After a failure LeaveInOrder has already run once, so it must bear a second call.
int Finish(Quavex& q, int exit_code, const char* how) {
  LeaveInOrder(q);
  q.ended = true;
  q.exit_code = exit_code;
  q.end_how = how;
  q.events.end(exit_code, how);
  return exit_code;
}

// The column gives x alone; y comes from PitchCursor, so the cursor keeps its height when the
// column changes.
void MoveCursorToPitch(Quavex& q, int column) {
  MoveCursor(q, int16_t(AccordX(column)), int16_t(StaffY(q.score.PitchCursor)));
}

}  // namespace

// The loop has no exit of its own: a command, a key read or a wait ends the program by throwing,
// and the handlers turn that into an exit code. A thrown type that matches none of them goes on to
// the caller.
int RunProgram(Quavex& q) {
  try {
    StartProgram(q);
    for (;;) MainLoopIteration(q);
  } catch (const ProgramEnd& end) {
    return Finish(q, end.exit_code, end.how);
  } catch (const HostClosed& closed) {
    // A signal number of 0 stands for a closed window, which counts as a normal end with code 0.
    if (closed.signal_number != 0) return EndBySignal(q, closed.signal_number);
    // Closing the window ends the program like a real key.
    return Finish(q, 0, "window_closed");
  } catch (const std::exception& failure) {
    // The display is given back before the message is printed, so the text does not go out while
    // the graphics are still up.
    LeaveInOrder(q);
    std::fprintf(stderr, "quavex: unexpected failure: %s\n", failure.what());
    return Finish(q, 1, "failure");
  }
}

// The rescue comes before Finish, so the Score is written before the end is recorded and
// announced.
int EndBySignal(Quavex& q, int signal_number) {
  // Hands-on, work not saved is not lost with the program.
  if (q.hands_on && !q.score.ScoreSaved) RescueScore(q);
  return Finish(q, 128 + signal_number, "signal");
}

void MainLoopIteration(Quavex& q) {
  // Set again on each pass, so that a help page chosen by the last command does not stay for the
  // main loop.
  q.HelpContext = kEditorHelpPage;
  if (KeyWaiting(q)) {
    // A special key arrives as two reads, 0 and then its scan code. Both must be taken in the same
    // pass, or the scan code would be dispatched as an ordinary key on the next one.
    const uint8_t code = NextKey(q);
    if (code != 0)
      DispatchOrdinaryKey(q, code);
    else
      DispatchSpecialKey(q, NextKey(q));
  }
  // This runs without a key too, so the cursor, the markers and the Alt test are kept up while
  // nothing is typed.
  EndOfIteration(q);
}

void DispatchOrdinaryKey(Quavex& q, uint8_t code) {
  switch (code) {
    case 'R':
    case 'r':
    case keys::kCyrillicOnRCapital:
    case keys::kCyrillicOnRSmall:
      ToggleEditMode(q);
      break;
    case 'S':
    case 's':
    case keys::kCyrillicOnSCapital:
    case keys::kCyrillicOnSSmall:
      ToggleSoundCues(q);
      break;
    case 't':
      TempoDialog(q);
      break;
    case '1':
      TransposeScore(q);
      break;
    case keys::kDurationUp:
      DurationUpKey(q);
      break;
    case keys::kDurationDown:
      DurationDownKey(q);
      break;
    case keys::kEnter:
      TraceBlock(q);
      break;
    case keys::kSpace:
      EnterNote(q);
      break;
    default:
      break;
  }
}

void DispatchSpecialKey(Quavex& q, uint8_t scan_code) {
  switch (scan_code) {
    case scan::kF1:
    case scan::kF1 + 1:
    case scan::kF1 + 2:
    case scan::kF1 + 3:
    case scan::kF5:
      // The subtraction turns the scan code into a Voice number: kF1 gives 1 and kF1 + 2 gives 3.
      // It relies on F1 to F5 having consecutive codes.
      ToggleVoice(q, scan_code - scan::kF1 + 1);
      break;
    case scan::kF6:
      ToggleEditMode(q);
      break;
    case scan::kF10:
      F10Menu(q);
      break;
    case scan::kIns:
      InsertColumn(q);
      break;
    case scan::kUp:
      PitchCursorUp(q);
      break;
    case scan::kDown:
      PitchCursorDown(q);
      break;
    case scan::kRight:
      ColumnRight(q);
      break;
    case scan::kLeft:
      ColumnLeft(q);
      break;
    case scan::kHome:
      HomeKey(q);
      break;
    case scan::kEnd:
      EndKey(q);
      break;
    case scan::kPgUp:
      PgUpKey(q);
      break;
    case scan::kPgDn:
      PgDnKey(q);
      break;
    case scan::kDel:
      DeleteNotes(q);
      break;
    default:  // F7, F8, F9 and the rest do nothing here
      break;
  }
}

// Commands may simply step CurrentColumn and leave the edges to this function, which must run
// before the next command uses the column.
void EndOfIteration(Quavex& q) {
  // Commands may leave the column one past either end: that is a change of Block.
  if (q.score.CurrentColumn > kColumns) {
    // From kColumns + 1 in Block 3 the cursor goes to column 1 of Block 4. In the last Block it
    // goes back to kColumns, with no redraw.
    q.score.CurrentColumn = 1;
    if (q.score.CurrentBlock < kBlocks) {
      ++q.score.CurrentBlock;
      RedrawBlock(q);
    } else {
      q.score.CurrentColumn = kColumns;
    }
  }
  if (q.score.CurrentColumn < 1) {
    // The mirror case: column 0 in Block 2 becomes kColumns of Block 1, while in Block 1 it goes
    // back to 1.
    q.score.CurrentColumn = kColumns;
    if (q.score.CurrentBlock > 1) {
      --q.score.CurrentBlock;
      RedrawBlock(q);
    } else {
      q.score.CurrentColumn = 1;
    }
  }
  // The cursor and markers come after both edge tests, so they use a column within 1 to kColumns
  // and are placed after any redraw.
  MoveCursorToPitch(q, q.score.CurrentColumn);
  UpdateKeyMarkers(q, q.score.CurrentColumn, q.score.PitchCursor);
  AltPreview(q);
}

void TraceBlock(Quavex& q) {
  ShowMessage(q, msg::kTracing, 2, 1);
  TraceColumns(q);
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

// Called at the end of each pass, so the Accord sounds again on every pass for as long as Alt
// tests as held.
void AltPreview(Quavex& q) {
  // The test takes the script's Alt byte even when the Accord is empty.
  const bool alt = KeyHeld(q, scan::kAlt);
  if (alt && q.score.duration(q.score.CurrentColumn) > 0) PlayAccord(q, q.score.CurrentColumn);
}

}  // namespace qx
