// SPDX-License-Identifier: MIT
// Playing the music with the cursor following it: the current Block (the
// editor's Enter) and, in hands-on mode, the whole Score (the F10 menu's
// Play).
#pragma once

namespace qx {

struct Quavex;

// Plays the current Block's Accords in use from column 1, the cursor on
// each as it sounds; CurrentColumn ends on the last one played. Esc held
// stops it: then false.
bool TraceColumns(Quavex& q);

// Every Block from Block 1 to the last that holds an Accord, each shown as
// it is reached and traced; Esc held stops it. CurrentBlock and
// CurrentColumn end on the last Accord played.
void PlayScore(Quavex& q);

}  // namespace qx
