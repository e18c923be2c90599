// SPDX-License-Identifier: MIT
// The editor's commands on the current Block and the editing state.
#pragma once

namespace qx {

struct Quavex;

int HighestNote(Quavex& q);
int LowestNote(Quavex& q);

void PitchCursorUp(Quavex& q);           // special key 72
void PitchCursorDown(Quavex& q);         // special key 80
void ColumnRight(Quavex& q);             // 77
void ColumnLeft(Quavex& q);              // 75
void HomeKey(Quavex& q);                 // 71
void EndKey(Quavex& q);                  // 79
void PgUpKey(Quavex& q);                 // 73
void PgDnKey(Quavex& q);                 // 81
void ToggleVoice(Quavex& q, int voice);  // F1..F5
void ToggleEditMode(Quavex& q);          // F6, R, r, 138, 170
void DurationUpKey(Quavex& q);           // code 2
void DurationDownKey(Quavex& q);         // code 3
void ToggleSoundCues(Quavex& q);         // S, s, 155, 235
void EnterNote(Quavex& q);               // Space
void DeleteNotes(Quavex& q);             // Del
void InsertColumn(Quavex& q);            // Ins

}  // namespace qx
