// SPDX-License-Identifier: MIT
// The tempo dialog: arrows change the Tempo (the TempoBar) and the Transposition.
#pragma once

namespace qx {

struct Quavex;

void TempoDialog(Quavex& q);

}  // namespace qx
