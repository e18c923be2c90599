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
}  // namespace qx
