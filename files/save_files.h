// SPDX-License-Identifier: MIT
// Saving in hands-on mode: the Save menu's Block and Data items.
#pragma once

namespace qx {

struct Quavex;

// Each asks for a name (".snd", ".qvs"), asks the overwrite question when
// the file exists, and writes the current Block as a block file or the whole
// Score as a Score file, whole or not at all (Machine::save_file). Saved, the
// Score counts as saved: after a Score file always, after a block file when
// no other Block holds anything. A save that fails says why on the message
// line, with the warning tone, until a key is pressed; the Score then counts
// as unsaved, and the old file is as it was.
void SaveBlockFile(Quavex& q);
void SaveScoreFile(Quavex& q);

// A stop signal ends hands-on mode with the Score unsaved: the Score is
// written as a Score file under a new name in the working directory
// (rescue1.qvs, rescue2.qvs, ...: names the file name entry can type back),
// never over a file, and standard error says where, or why it could not be.
void RescueScore(Quavex& q);

}  // namespace qx
