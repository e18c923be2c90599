// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "files/files_state.h"

namespace qx {
struct Quavex;
// The one-line file name editor; true after Enter, false after Esc.
bool FileNameEntry(Quavex& q, const char* extension);

// The file the entered name stands for: CurrentFileName, "." and the
// extension (at most three characters).
inline constexpr size_t kFileNameWithExtension = sizeof(FilesState::CurrentFileName) + 4;
void NameWithExtension(const Quavex& q, const char* extension,
                       char (&file_name)[kFileNameWithExtension]);

// `name` as it fits in `room` characters (room >= 5): whole, or with its
// middle cut to "...", keeping its ends, which tell the most (the drive and
// folder, the file). Writes it to `out` (room + 1 bytes) and returns its length.
size_t FitName(const char* name, size_t room, char* out);
}  // namespace qx
