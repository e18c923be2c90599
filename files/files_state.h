// SPDX-License-Identifier: MIT
// The files' section of the program's state: the name the file name entry
// keeps between its calls.
#pragma once

namespace qx {

struct FilesState {
  char CurrentFileName[256] = {};  // at most 255 characters, NUL-terminated
};

}  // namespace qx
