// SPDX-License-Identifier: MIT
// The tempo dialog: arrows change the Tempo (the TempoBar) and the Transposition.
#pragma once

namespace qx {

struct Quavex;

// One column of the TempoBar in the drawing colour, and the Tempo's cue.
void TempoTick(Quavex& q);
void TempoDialog(Quavex& q);

}  // namespace qx
