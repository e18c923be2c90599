// quavex: the demonstration in a window.
#include <cstdio>
#include <memory>

#include "platform/event_sink.h"
#include "platform/machine.h"
#include "platform/sdl_host.h"
#include "shell/program.h"
#include "shell/quavex.h"

int main(int argc, char** argv) {
  (void)argv;
  qx::SdlHost host;
  if (!host.open(60200)) return 1;
  qx::EventSink events;
  qx::MachineConfig config;
  config.arg_count = argc - 1;
  auto machine = std::make_unique<qx::Machine>(config, host, events);
  auto program = std::make_unique<qx::Quavex>(*machine);
  int code = qx::RunProgram(*program);
  host.close();
  return code;
}
