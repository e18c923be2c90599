// SPDX-License-Identifier: MIT
// What the machine itself reports while it runs: a file that was asked for
// or written, a key event from the host. The default sink ignores them.
#pragma once

namespace qx {

class MachineEvents {
 public:
  virtual ~MachineEvents() = default;
  // A file was opened for reading, or could not be: `name` as the program
  // gave it, `path` the host path tried ("" when the name gave none).
  virtual void file(const char* /*name*/, const char* /*path*/, bool /*opened*/) {}
  // A file was written whole (`error` 0), or could not be (its errno).
  virtual void file_saved(const char* /*name*/, const char* /*path*/, int /*error*/) {}
  // The host gave the keyboard an event (a set-1 code, bit 7 on release), at
  // the machine's time now.
  virtual void key_input(uint8_t /*scan_code*/) {}
};

}  // namespace qx
