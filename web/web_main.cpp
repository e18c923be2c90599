// SPDX-License-Identifier: MIT
// quavex in a web page: the page calls qx_web_run once per start (after the
// gesture that lets it play sound) and awaits its end. While the editor
// runs, and after it, the page reads its Score (a share link, the leave-page
// question); it checks the files a visitor gives it with the program's own
// checks. Those calls come while the program sleeps in a wait: they only
// read, and exchange bytes through buffers of their own here.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/program_events.h"
#include "files/block_file.h"
#include "files/score_file.h"
#include "platform/machine/graphics_types.h"
#include "platform/machine/machine.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"
#include "web/web_host.h"

namespace {
// Where the page puts qvx.hlp and gaudeamu.snd in the program's file system.
constexpr const char* kDataDir = "/quavex";
// Where it puts the visitor's files, those the editor saves and loads.
constexpr const char* kWorkDir = "/work";
// What qx_web_run returns when the test switch stopped the clock.
constexpr int kClockStopped = -1;

// The run going on, while it runs.
qx::ProgramState* running = nullptr;
// The Score of the last hands-on run, as a Score file, once it has ended.
uint8_t last_score[qx::kScoreFileSize];
bool has_last_score = false;
// Where the page puts the Score file to begin with, kept for the whole run.
uint8_t start_score[qx::kScoreFileSize];
// Where the page reads a Score file from.
uint8_t score_out[qx::kScoreFileSize];
// Where the page puts a file for qx_web_file_kind.
uint8_t file_in[qx::kScoreFileSize];

void KeepLastScore(qx::ProgramState& program) {
  if (!program.q.hands_on) return;
  qx::ScoreFileBytes(&program.q.score.Score[0][0][0], last_score);
  has_last_score = true;
}
}  // namespace

// cues_off: as a command-line argument does on the desktop. audio: the page
// feeds an AudioWorklet. stop_at_ms >= 0: the clock stops at the first wait
// reaching that virtual time, with the picture of that moment on the canvas.
// hands_on: the editor played from the keyboard (quavex --edit), its files
// in /work; with_score: it begins with the Score file the page put at
// qx_web_start_score() (taken only when the program's own check finds it
// good).
extern "C" EMSCRIPTEN_KEEPALIVE int qx_web_run(int cues_off, int audio, double stop_at_ms,
                                               int hands_on, int with_score) {
  qx::MachineConfig config;
  config.data_dir = kDataDir;
  if (hands_on) config.work_dir = kWorkDir;
  config.arg_count = cues_off ? 1 : 0;
  config.stop_at_ms = stop_at_ms >= 0 ? int64_t(stop_at_ms) : -1;
  auto host = std::make_unique<qx::WebHost>(audio != 0, kWorkDir);
  qx::ProgramEvents events;  // nobody listens
  auto machine = std::make_unique<qx::Machine>(config, *host, events);
  auto program = std::make_unique<qx::ProgramState>(
      *machine, events, hands_on ? qx::Mode::HandsOn : qx::Mode::Demonstration);
  if (hands_on && with_score &&
      qx::CheckScoreFile(start_score, sizeof start_score) == qx::BlockFileCheck::Good)
    program->q.start_score = start_score;
  running = program.get();
  has_last_score = false;
  try {
    const int exit_code = qx::RunProgram(program->q);
    running = nullptr;
    KeepLastScore(*program);
    host->finish();
    return exit_code;
  } catch (const qx::RecordingLimit&) {
    running = nullptr;
    KeepLastScore(*program);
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

// Where the page puts the 6090 bytes of a Score file for qx_web_run.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* qx_web_start_score() { return start_score; }

// The Score of the editor running, or of the last one that ran, as the 6090
// bytes of a Score file; null when there has been none. The bytes stay until
// the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* qx_web_score_file() {
  if (running && running->q.hands_on) {
    qx::ScoreFileBytes(&running->q.score.Score[0][0][0], score_out);
    return score_out;
  }
  if (!has_last_score) return nullptr;
  std::memcpy(score_out, last_score, sizeof last_score);
  return score_out;
}

// 1 when the editor runs with its Score unsaved, else 0.
extern "C" EMSCRIPTEN_KEEPALIVE int qx_web_score_unsaved() {
  return running && running->q.hands_on && !running->q.score.ScoreSaved ? 1 : 0;
}

// The running program's clock (ms of virtual time), or -1.
extern "C" EMSCRIPTEN_KEEPALIVE double qx_web_now_ms() {
  return running ? running->q.m.now_ms() : -1;
}

// 1 while the running program shows a help page, which any key closes.
extern "C" EMSCRIPTEN_KEEPALIVE int qx_web_help_shown() {
  return running && running->q.help_shown ? 1 : 0;
}

// Where the page puts a file of at most 6090 bytes for qx_web_file_kind.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* qx_web_file_buffer() { return file_in; }

// What the `size` bytes at qx_web_file_buffer() are, by the program's own
// checks: 1 a block file, 2 a Score file, 0 neither (its size or a byte
// wrong). The size is exact: a block file is 145 bytes.
extern "C" EMSCRIPTEN_KEEPALIVE int qx_web_file_kind(int size) {
  if (size == int(qx::kBlockFileSize) &&
      qx::CheckBlockFile(file_in, size_t(size)) == qx::BlockFileCheck::Good)
    return 1;
  if (size == int(qx::kScoreFileSize) &&
      qx::CheckScoreFile(file_in, size_t(size)) == qx::BlockFileCheck::Good)
    return 2;
  return 0;
}
