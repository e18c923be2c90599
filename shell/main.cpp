// SPDX-License-Identifier: MIT
// quavex: the demonstration in a window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "build_config.h"
#include "core/program_events.h"
#include "platform/hosts/executable_directory.h"
#include "platform/hosts/stop_signals.h"
#include "platform/machine/machine.h"
#include "platform/sdl/sdl_host.h"
#include "shell/data_directory.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

constexpr char kUsage[] =
    "Usage: quavex [ARGUMENT...]\n"
    "A self-running demonstration of a five-voice PC speaker music editor.\n"
    "Any real key ends it; while a help page is shown, a key closes the page.\n"
    "Any argument switches the short cue tones off, except these:\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// --help and --version print and end the run before a window opens; every
// other argument only counts (it switches the cue tones off).
bool AnsweredByText(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quavex %s\n", QX_VERSION);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredByText(argc, argv)) return 0;
  const std::string data_dir =
      qx::FindDataDirectory(qx::ExecutableDirectory(), QX_INSTALLED_DATA_DIR);
  qx::MachineConfig config;
  config.arg_count = argc - 1;  // any argument switches the cue tones off
  config.data_dir = data_dir.c_str();
  // The sound model: an environment variable, since any argument switches
  // the cue tones off.
  if (const char* speaker = std::getenv("QUAVEX_SPEAKER");
      speaker && !qx::ParseSpeaker(speaker, config.speaker))
    std::fprintf(stderr, "quavex: QUAVEX_SPEAKER is cone or flat, not \"%s\"; using %s\n", speaker,
                 qx::SpeakerName(config.speaker));
  // SIGINT, SIGTERM and SIGHUP end the program in order at its next wait,
  // with 130, 143 and 129 (shell/main_loop.h, EndBySignal).
  qx::CatchStopSignals({SIGINT, SIGTERM, SIGHUP});
  qx::SdlHost host;
  if (!host.open()) return 1;
  qx::ProgramEvents events;  // nobody listens
  auto machine = std::make_unique<qx::Machine>(config, host, events);
  auto program = std::make_unique<qx::ProgramState>(*machine, events);
  const int code = qx::RunProgram(program->q);
  host.close();
  return code;
}
