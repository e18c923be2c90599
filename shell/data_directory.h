// SPDX-License-Identifier: MIT
// Where the program finds qvx.hlp and its block files.
#pragma once

#include <string>

namespace qx {

// The current directory when it holds the program's data (qvx.hlp or
// gaudeamu.snd as regular files, found as the program opens them: whatever
// the letter case), as on DOS; otherwise beside the executable (share/ in the
// build tree, ../share/quavex where it is installed, whatever the prefix),
// then `built_for` (the data directory of the installation it was built
// for); when none has them, the current directory after all: the program then
// runs with its built-in palette and empties the Block it would load.
std::string FindDataDirectory(const std::string& executable_dir, const std::string& built_for);

// Whether `dir` holds a regular file (links followed) that the program opens
// under the DOS name `name`: a directory or a dangling link of that name is
// no data file.
bool HoldsDataFile(const std::string& dir, const char* name);

}  // namespace qx
