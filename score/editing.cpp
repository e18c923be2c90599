/*
 * Steps the current column by one and flips the sound-cue flag directly in the program state. The
 * column steps apply no limit of their own, the range queries return constants, and the remaining
 * handlers leave the state unchanged.
 */
#include "score/editing.h"

#include "shell/quavex.h"

namespace qx {

int HighestNote(Quavex&) { return 1; }
int LowestNote(Quavex&) { return 56; }
void PitchCursorUp(Quavex&) {}
void PitchCursorDown(Quavex&) {}
void ColumnRight(Quavex& q) { ++q.CurrentColumn; }
void ColumnLeft(Quavex& q) { --q.CurrentColumn; }
void HomeKey(Quavex&) {}
void EndKey(Quavex&) {}
void PgUpKey(Quavex&) {}
void PgDnKey(Quavex&) {}
void ToggleVoice(Quavex&, int) {}
void ToggleEditMode(Quavex&) {}
void DurationUpKey(Quavex&) {}
void DurationDownKey(Quavex&) {}
void ToggleSoundCues(Quavex& q) { q.SoundCues = !q.SoundCues; }
void EnterNote(Quavex&) {}
void DeleteNotes(Quavex&) {}
void InsertColumn(Quavex&) {}

}  // namespace qx
