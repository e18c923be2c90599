// SPDX-License-Identifier: MIT
#include "editing/editing.h"

#include "core/key_source.h"
#include "core/keys.h"
#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "sound/cues.h"
#include "sound/pitch.h"
#include "sound/sound_state.h"

namespace qx {

namespace {

constexpr uint8_t kMarkInUse = 4;
constexpr uint8_t kMarkEmpty = 8;

void MoveCursorToCurrent(Quavex& q) {
  MoveCursor(q, static_cast<int16_t>(AccordX(q.score.CurrentColumn)),
             StaffPositionTable[q.score.PitchCursor]);
}

// The changed column and the two whose strips its clearing reaches into.
void DrawColumnAndNeighbours(Quavex& q, int k) {
  DrawAccord(q, k);
  if (k < kColumns) DrawAccord(q, k + 1);
  if (k > 1) DrawAccord(q, k - 1);
}

// The first enabled Voice hands the entry on to the next Voice (5 to 1); other
// enabled Voices stay, and with none enabled Voice 1 takes the entry.
void RotateVoice(Quavex& q) {
  int v = 1;
  while (v < kVoices && !q.score.VoiceEnabled[v]) ++v;
  q.score.VoiceEnabled[v] = false;
  q.score.VoiceEnabled[v == kVoices ? 1 : v + 1] = true;
  DrawVoiceBoxes(q, false);
}

void StorePitchInEnabledVoices(Quavex& q, int k, int p) {
  for (int v = 1; v <= kVoices; ++v) {
    if (q.score.VoiceEnabled[v]) q.score.pitch(v, k) = static_cast<uint8_t>(p);
  }
}

}  // namespace

int HighestNote(Quavex& q) {
  int highest = 1;
  for (int v = 1; v <= kVoices; ++v) {
    int p = q.score.pitch(v, q.score.CurrentColumn);
    if (p > highest) highest = p;
  }
  return highest;
}

int LowestNote(Quavex& q) {
  int lowest = 0;
  for (int v = 1; v <= kVoices; ++v) {
    int p = q.score.pitch(v, q.score.CurrentColumn);
    if (p != 0 && (lowest == 0 || p < lowest)) lowest = p;
  }
  return lowest == 0 ? kHighestStaffPosition : lowest;
}

void PitchCursorUp(Quavex& q) {
  if (q.score.PitchCursor >= kHighestStaffPosition) return;
  ++q.score.PitchCursor;
  if (IsSharp(q.score.PitchCursor)) ++q.score.PitchCursor;
}

void PitchCursorDown(Quavex& q) {
  if (q.score.PitchCursor <= kLowestStaffPosition) return;
  --q.score.PitchCursor;
  if (IsSharp(q.score.PitchCursor)) --q.score.PitchCursor;
}

void ColumnRight(Quavex& q) { ++q.score.CurrentColumn; }
void ColumnLeft(Quavex& q) { --q.score.CurrentColumn; }

void HomeKey(Quavex& q) {
  q.score.CurrentColumn = 1;
  MoveCursorToCurrent(q);
}

void EndKey(Quavex& q) {
  int last = kColumns;
  while (last >= 1 && q.score.duration(last) == 0) --last;
  if (last == 0) {
    q.score.CurrentColumn = 1;
  } else {
    q.score.CurrentColumn = static_cast<int16_t>(last < kColumns ? last + 1 : kColumns);
  }
  MoveCursorToCurrent(q);
}

void PgUpKey(Quavex& q) {
  if (q.score.duration(q.score.CurrentColumn) == 0) return;
  int highest = HighestNote(q);
  int p = kHighestStaffPosition;
  while (p != highest && p > q.score.PitchCursor) --p;
  if (IsSharp(p)) ++p;  // a sharp is pointed at from the natural above it
  q.score.PitchCursor = static_cast<int16_t>(p);
  MoveCursorToCurrent(q);
}

void PgDnKey(Quavex& q) {
  if (q.score.duration(q.score.CurrentColumn) == 0) return;
  int lowest = LowestNote(q);
  int p = kLowestStaffPosition;
  while (p != lowest && p < q.score.PitchCursor) ++p;
  if (IsSharp(p)) --p;  // a sharp is drawn on the natural below it
  q.score.PitchCursor = static_cast<int16_t>(p);
  MoveCursorToCurrent(q);
}

void ToggleVoice(Quavex& q, int voice) {
  q.score.VoiceEnabled[voice] = !q.score.VoiceEnabled[voice];
  DrawVoiceBoxes(q, true);
}

void ToggleEditMode(Quavex& q) {
  bool to_voice = q.score.EditMode == EditingMode::AccordEditing;
  q.score.EditMode = to_voice ? EditingMode::VoiceEditing : EditingMode::AccordEditing;
  WriteText(q, 54, 22, to_voice ? msg::kVoiceWord : msg::kAccordWord, 14, 1);
  // A rising C major arpeggio; the tones follow each other without a gap.
  static constexpr uint16_t kModeCue[] = {262, 330, 392, 523};
  for (uint16_t hz : kModeCue) {
    CueTone(q, hz);
    q.m.pause_ms(30);
  }
  StopTone(q);
  q.m.pause_ms(10);
}

void DurationUpKey(Quavex& q) {
  if (q.score.CurrentDuration < kShortestDuration) ++q.score.CurrentDuration;
  DrawDurationMarker(q);
}

void DurationDownKey(Quavex& q) {
  if (q.score.CurrentDuration > kLongestDuration) --q.score.CurrentDuration;
  DrawDurationMarker(q);
}

void ToggleSoundCues(Quavex& q) { q.sound.SoundCues = !q.sound.SoundCues; }

void EnterNote(Quavex& q) {
  const int k = q.score.CurrentColumn;
  q.score.duration(k) = static_cast<uint8_t>(q.score.CurrentDuration);
  HideCursor(q);
  ClearAccord(q, k);
  StorePitchInEnabledVoices(q, k, q.score.PitchCursor);
  // Tested on every entry so that a held-key byte after the Space is always
  // taken, also where no sharp can be made.
  if (KeyHeld(q, scan::kCtrl) && q.score.PitchCursor < kHighestStaffPosition &&
      IsSharp(q.score.PitchCursor + 1)) {
    StorePitchInEnabledVoices(q, k, q.score.PitchCursor + 1);
  }
  DrawColumnAndNeighbours(q, k);
  ShowCursor(q);
  PreviewAccord(q);
  MarkOverviewColumn(q, kMarkInUse);
  if (q.score.EditMode == EditingMode::VoiceEditing) {
    ++q.score.CurrentColumn;  // 25 is carried into the next Block by the main loop
  } else {
    RotateVoice(q);
  }
  if (q.score.CurrentColumn <= kColumns) MoveCursorToCurrent(q);
  q.score.ScoreSaved = false;
}

void DeleteNotes(Quavex& q) {
  const int k = q.score.CurrentColumn;
  if (q.score.duration(k) != 0) {
    StorePitchInEnabledVoices(q, k, 0);
    bool silent = true;
    for (int v = 1; v <= kVoices; ++v) silent = silent && q.score.pitch(v, k) == 0;
    if (silent) {
      q.score.duration(k) = 0;
      MarkOverviewColumn(q, kMarkEmpty);
    }
    HideCursor(q);
    ClearAccord(q, k);
    DrawColumnAndNeighbours(q, k);
    ShowCursor(q);
    q.score.ScoreSaved = false;
    return;
  }
  // An empty column: close the gap within this Block.
  for (int j = k; j < kColumns; ++j) {
    for (int r = 1; r <= kRows; ++r)
      q.score.cell(q.score.CurrentBlock, r, j) = q.score.cell(q.score.CurrentBlock, r, j + 1);
  }
  for (int r = 1; r <= kRows; ++r) q.score.cell(q.score.CurrentBlock, r, kColumns) = 0;
  HideCursor(q);
  for (int j = k; j < kColumns; ++j) {
    ClearAccord(q, j + 1);
    DrawAccord(q, j);
  }
  ShowCursor(q);
  DrawOverviewMap(q);
  q.score.ScoreSaved = false;
}

void InsertColumn(Quavex& q) {
  uint8_t carried[kRows + 1] = {};  // [1..6]
  int k = q.score.CurrentColumn;
  for (int b = q.score.CurrentBlock;; ++b, k = 1) {
    for (int j = k; j <= kColumns; ++j) {
      for (int r = 1; r <= kRows; ++r) {
        uint8_t old = q.score.cell(b, r, j);
        q.score.cell(b, r, j) = carried[r];
        carried[r] = old;
      }
    }
    q.score.ScoreSaved = false;
    // Music pushed out of Block 42 is lost; an empty column ends the push.
    if (carried[kDurationRow] == 0 || b == kBlocks) break;
  }
  RedrawAllAccords(q);
  DrawOverviewMap(q);
}

}  // namespace qx
