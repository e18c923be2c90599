// quavex: the demonstration in a window.
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/event_sink.h"
#include "platform/machine.h"
#include "platform/sdl_host.h"
#include "shell/program.h"
#include "shell/quavex.h"

namespace {

bool HoldsProgramData(const std::string& dir) {
  return access((dir + "/qvx.hlp").c_str(), F_OK) == 0 ||
         access((dir + "/gaudeamu.snd").c_str(), F_OK) == 0;
}

// The files are looked up where the user starts the program, as on DOS,
// when that directory holds them; otherwise in the installed data directory,
// so that an installed program runs from anywhere; and when that has none
// either, in the current directory after all (the program then runs with
// its built-in palette and an empty Block).
std::string DataDirectory() {
  if (HoldsProgramData(".")) return ".";
  if (HoldsProgramData(QX_INSTALLED_DATA_DIR)) return QX_INSTALLED_DATA_DIR;
  return ".";
}

}  // namespace

int main(int argc, char**) {
  const std::string data_dir = DataDirectory();
  qx::MachineConfig config;
  config.arg_count = argc - 1;  // any argument switches the cue tones off
  config.data_dir = data_dir.c_str();
  qx::SdlHost host;
  if (!host.open(config.pass_rate)) return 1;
  qx::EventSink events;
  auto machine = std::make_unique<qx::Machine>(config, host, events);
  auto program = std::make_unique<qx::Quavex>(*machine);
  const int code = qx::RunProgram(*program);
  host.close();
  return code;
}
