/*
 * Builds a machine and a program that report to one event sink, and on request turns graphics on
 * with page 1 active and visual.
 */
#include "tests/support/harness.h"

namespace qx::test {

Harness::Harness(const std::string& data_dir, int pass_rate) : dir(data_dir) {
  MachineConfig config;
  config.pass_rate = pass_rate;
  config.data_dir = dir.c_str();
  machine = std::make_unique<Machine>(config, host, sink);
  program = std::make_unique<Program>(*machine, sink);
}

void Harness::enter_graphics() {
  machine->init_graph();
  machine->set_active_page(1);
  machine->set_visual_page(1);
  q().screen.TextPage = 1;
}

}  // namespace qx::test
