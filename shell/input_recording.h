// SPDX-License-Identifier: MIT
// quavex --edit --record-input FILE: every key event the window gives the
// machine, as a line of an input file (platform/key_input_file.h) at the
// virtual time it came, so that quavex-record --edit --input FILE plays the
// session again exactly. The file is written into a temporary file and
// takes its name when the session ends.
#pragma once

#include <cstdint>
#include <string>

#include "core/program_events.h"
#include "platform/machine/safe_file.h"

namespace qx {

class Machine;

class InputRecording final : public ProgramEvents {
 public:
  // 0, or the errno of the file that cannot be made.
  int open(const std::string& path);
  void attach(const Machine* machine) { machine_ = machine; }
  void key_input(uint8_t scan_code) override;
  // The file in place: 0, or the errno of the first failure.
  int finish();

 private:
  SafeFileWriter file_;
  const Machine* machine_ = nullptr;
};

}  // namespace qx
