// A fresh program on a fresh headless machine, for tests.
#pragma once

#include <memory>
#include <string>

#include "core/program_events.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "shell/program.h"

namespace qx::test {

struct Harness {
  explicit Harness(const std::string& data_dir = QX_DATA_DIR, int pass_rate = 60200);
  HeadlessHost host;
  ProgramEvents sink;
  std::string dir;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Program> program;
  Machine& m() { return *machine; }
  Quavex& q() { return program->q; }
  // Graphics on, both pages cleared, page 1 active and visual, TextPage 1:
  // the steady state of the editor without running the start-up sequence.
  void enter_graphics();
  uint8_t pixel(int page, int x, int y) const { return machine->page_data(page)[y * 640 + x]; }
};

}  // namespace qx::test
