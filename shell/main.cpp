// SPDX-License-Identifier: MIT
// quavex: the editor in a window, as the demonstration or hands-on.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/program_events.h"
#include "files/save_files.h"
#include "platform/hosts/executable_directory.h"
#include "platform/hosts/stop_signals.h"
#include "platform/machine/machine.h"
#include "platform/sdl/lost_display.h"
#include "platform/sdl/sdl_host.h"
#include "shell/command_line.h"
#include "shell/data_directory.h"
#include "shell/input_recording.h"
#include "shell/key_script.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

// A wrong command line or a script with a fault: one line, exit status 2.
constexpr int kWrongUse = 2;

int Complain(const std::string& what) {
  std::fprintf(stderr, "quavex: %s\n", what.c_str());
  return kWrongUse;
}

// What a lost display must not take with it: a Score not saved, and the keys
// recorded so far.
struct KeptOnLostDisplay {
  qx::Quavex* q = nullptr;
  qx::InputRecording* recording = nullptr;
  const char* recording_file = nullptr;
};

void KeepOnLostDisplay(void* context) {
  auto& kept = *static_cast<KeptOnLostDisplay*>(context);
  if (kept.q->hands_on && !kept.q->score.ScoreSaved) qx::RescueScore(*kept.q);
  if (kept.recording_file) {
    if (const int error = kept.recording->finish())
      std::fprintf(stderr, "quavex: cannot write %s: %s\n", kept.recording_file,
                   std::strerror(error));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const qx::CommandLine line = qx::ReadCommandLine(argc, argv);
  switch (line.answer) {
    case qx::CommandLine::Answer::Help:
      std::fputs(qx::kUsage, stdout);
      return 0;
    case qx::CommandLine::Answer::Version:
      std::printf("quavex %s\n", QX_VERSION);
      return 0;
    case qx::CommandLine::Answer::Wrong:
      return Complain(line.complaint + " (see --help)");
    case qx::CommandLine::Answer::Run:
      break;
  }
  std::vector<uint8_t> script;
  if (std::string message;
      !line.script_file.empty() && !qx::ReadKeyScriptFile(line.script_file, script, message))
    return Complain(message);

  const std::string data_dir =
      qx::FindDataDirectory(qx::ExecutableDirectory(), QX_INSTALLED_DATA_DIR);
  qx::MachineConfig config;
  config.arg_count = line.cue_arguments;  // any of them switches the cue tones off
  config.data_dir = data_dir.c_str();
  // Hands-on, the user's files are where the program was started.
  if (line.edit) config.work_dir = ".";
  // The sound model: an environment variable, since any argument switches
  // the cue tones off.
  if (const char* speaker = std::getenv("QUAVEX_SPEAKER");
      speaker && !qx::ParseSpeaker(speaker, config.speaker))
    std::fprintf(stderr, "quavex: QUAVEX_SPEAKER is cone or flat, not \"%s\"; using %s\n", speaker,
                 qx::SpeakerName(config.speaker));
  // SIGINT, SIGTERM and SIGHUP end the program in order at its next wait,
  // with 130, 143 and 129 (shell/main_loop.h, EndBySignal).
  qx::CatchStopSignals({SIGINT, SIGTERM, SIGHUP});

  qx::ProgramEvents quiet;  // nobody listens
  qx::InputRecording recording;
  const bool recorded = !line.record_input_file.empty();
  if (recorded) {
    if (const int error = recording.open(line.record_input_file)) {
      std::fprintf(stderr, "quavex: cannot write %s: %s\n", line.record_input_file.c_str(),
                   std::strerror(error));
      return 1;
    }
  }
  qx::ProgramEvents& events = recorded ? recording : quiet;

  qx::SdlHost host;
  if (!host.open()) return 1;
  auto machine = std::make_unique<qx::Machine>(config, host, events);
  recording.attach(machine.get());
  auto program = std::make_unique<qx::ProgramState>(
      *machine, events, line.edit ? qx::Mode::HandsOn : qx::Mode::Demonstration);
  if (!script.empty()) {
    program->key_reader.Script = script.data();
    program->key_reader.ScriptLength = uint16_t(script.size());
  }
  KeptOnLostDisplay kept{&program->q, &recording,
                         recorded ? line.record_input_file.c_str() : nullptr};
  qx::SetLostDisplayLastWords(KeepOnLostDisplay, &kept);
  int code = qx::RunProgram(program->q);
  qx::SetLostDisplayLastWords(nullptr, nullptr);
  host.close();
  if (recorded) {
    if (const int error = recording.finish()) {
      std::fprintf(stderr, "quavex: cannot write %s: %s\n", line.record_input_file.c_str(),
                   std::strerror(error));
      if (code == 0) code = 1;
    }
  }
  return code;
}
