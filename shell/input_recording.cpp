// SPDX-License-Identifier: MIT
#include "shell/input_recording.h"

#include "platform/machine/key_input_file.h"
#include "platform/machine/machine.h"

namespace qx {

// Writes a session's key events as text: open starts the file with a heading, key_input adds a
// line per event, and finish commits it.
int InputRecording::open(const std::string& path) {
  if (const int error = file_.open(path.c_str())) return error;
  static constexpr char kHeading[] =
      "# The key events of a quavex --edit session, at their virtual times in ms\n"
      "# (set-1 scan codes); quavex-record --edit --input FILE plays them again.\n";
  // The - 1 keeps the literal's closing zero byte out of the file.
  return file_.write(kHeading, sizeof kHeading - 1);
}

void InputRecording::key_input(uint8_t scan_code) {
  // Without an attached machine there is no clock to stamp the event, so it is dropped.
  if (!machine_) return;
  char line[64];
  const int length = FormatKeyInputLine(line, sizeof line, machine_->now_ticks(),
                                        machine_->ticks_per_second(), scan_code);
  if (length > 0) file_.write(line, size_t(length));
}

int InputRecording::finish() { return file_.commit(); }

}  // namespace qx
