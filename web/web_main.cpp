// SPDX-License-Identifier: MIT
// quavex in a web page: the page calls qx_web_run once per start (after the
// gesture that lets it play sound) and awaits its end.
#include <emscripten.h>

#include <cstdint>
#include <memory>

#include "core/program_events.h"
#include "platform/machine/graphics_types.h"
#include "platform/machine/machine.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"
#include "web/web_host.h"

namespace {
// Where the page puts qvx.hlp and gaudeamu.snd in the program's file system.
constexpr const char* kDataDir = "/quavex";
// What qx_web_run returns when the test switch stopped the clock.
constexpr int kClockStopped = -1;
}  // namespace

// cues_off: as a command-line argument does on the desktop. audio: the page
// feeds an AudioWorklet. stop_at_ms >= 0: the clock stops at the first wait
// reaching that virtual time, with the picture of that moment on the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE int qx_web_run(int cues_off, int audio, double stop_at_ms) {
  qx::MachineConfig config;
  config.data_dir = kDataDir;
  config.arg_count = cues_off ? 1 : 0;
  config.stop_at_ms = stop_at_ms >= 0 ? int64_t(stop_at_ms) : -1;
  auto host = std::make_unique<qx::WebHost>(audio != 0);
  qx::ProgramEvents events;  // nobody listens
  auto machine = std::make_unique<qx::Machine>(config, *host, events);
  auto program = std::make_unique<qx::ProgramState>(*machine, events);
  try {
    const int exit_code = qx::RunProgram(program->q);
    host->finish();
    return exit_code;
  } catch (const qx::RecordingLimit&) {
    machine->audio().finish();
    host->finish();
    auto frame = std::make_unique<uint8_t[]>(size_t(qx::kScreenWidth) * qx::kScreenHeight);
    machine->compose_frame(frame.get());
    uint8_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = machine->palette_register(i);
    host->show(frame.get(), palette, machine->now_ms());
    return kClockStopped;
  }
}
