// SPDX-License-Identifier: MIT
// Where the running program's executable is: the desktop programs find their
// data files and the recorder its video module beside it.
#pragma once

#include <string>

namespace qx {

// The directory of the running executable, or "" when it cannot be told.
std::string ExecutableDirectory();

}  // namespace qx
