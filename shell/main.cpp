// quavex: the demonstration in a window.
#include <memory>
#include <string>

#include "core/program_events.h"
#include "platform/machine.h"
#include "platform/sdl_host.h"
#include "shell/data_directory.h"
#include "shell/program.h"

int main(int argc, char**) {
  const std::string data_dir =
      qx::FindDataDirectory(qx::ExecutableDirectory(), QX_INSTALLED_DATA_DIR);
  qx::MachineConfig config;
  config.arg_count = argc - 1;  // any argument switches the cue tones off
  config.data_dir = data_dir.c_str();
  qx::SdlHost host;
  if (!host.open(config.pass_rate)) return 1;
  qx::ProgramEvents events;  // nobody listens
  auto machine = std::make_unique<qx::Machine>(config, host, events);
  auto program = std::make_unique<qx::Program>(*machine, events);
  const int code = qx::RunProgram(program->q);
  host.close();
  return code;
}
