// SPDX-License-Identifier: MIT
// How a DOS file name meets the host's file names: DOS does not tell letter
// case apart, the host does.
#pragma once

#include <cstddef>

namespace qx {

// Finds the entry of directory `dir` that the single DOS name `name` means:
// `name` itself when it exists, else an entry equal to it but for letter
// case; of several such entries the first in byte order, so the choice never
// depends on the order in which the directory lists them. Writes the entry's
// name to `out` (of `out_size` bytes) and returns true; false when there is
// none or it does not fit.
bool MatchDosName(const char* dir, const char* name, char* out, size_t out_size);

}  // namespace qx
