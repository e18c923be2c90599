// SPDX-License-Identifier: MIT
// What the machine itself reports while it runs: a file that was asked for.
// The default sink ignores it.
#pragma once

namespace qx {

class MachineEvents {
 public:
  virtual ~MachineEvents() = default;
  // A file was opened for reading, or could not be: `name` as the program
  // gave it, `path` the host path tried ("" when the name gave none).
  virtual void file(const char* /*name*/, const char* /*path*/, bool /*opened*/) {}
};

}  // namespace qx
