// SPDX-License-Identifier: MIT
#include "tools/quavex_record/recorder.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/hosts/headless_host.h"
#include "platform/hosts/stop_signals.h"
#include "platform/machine/machine.h"
#include "shell/key_reader.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"
#include "tools/quavex_record/progress_line.h"
#include "tools/quavex_record/recorder_outputs.h"
#include "tools/quavex_record/recorder_sink.h"

namespace qx {
namespace {

// Set once the WAV's header, the log, the state and the pictures are
// written: a signal that asks for the end at once may then end the process
// (only the video is left unfinished); before, the run ends by itself within
// moments, with those written.
volatile std::sig_atomic_t g_quick_outputs_written = 0;

bool EndAtOnceWhenQuickOutputsAreWritten(int) { return g_quick_outputs_written != 0; }

// How long after a stop is asked for an output that blocks (a pipe whose
// reader has stopped reading, a FIFO that nobody opens) may hold it up
// before it is left unfinished; a later signal ends the wait at once.
constexpr int kBlockedOutputGraceSeconds = 2;

// The headless host, which stops the run when a signal asks for it or an
// output fails, and keeps the progress line up to date.
class RecorderHost : public HeadlessHost {
 public:
  explicit RecorderHost(const RecorderOutputs& outputs) : outputs_(outputs) {}
  void show_progress(ProgressLine* line, const KeyReaderState* keys) { line_ = line, keys_ = keys; }
  void on_time(Machine& machine) override {
    HeadlessHost::on_time(machine);
    if (StopSignal() != 0 || outputs_.failed()) machine.request_stop();
    if (!line_) return;
    line_->update(machine.now_ticks(), keys_->script_bytes_taken, RoundsCompleted(*keys_));
  }

 private:
  const RecorderOutputs& outputs_;
  ProgressLine* line_ = nullptr;
  const KeyReaderState* keys_ = nullptr;
};

const char* StopText(RecorderSink::Stop stop) {
  switch (stop) {
    case RecorderSink::Stop::Rounds:
      return "rounds limit";
    case RecorderSink::Stop::Keys:
      return "keys limit";
    // The sink reports None when it did not stop the run itself. The time limit is kept by the
    // machine, and RunOnce() sorts out stop signals before it asks for this text.
    default:
      return "time limit";
  }
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// ---- the run -------------------------------------------------------------------

// One round is the default only when no limit is asked for; hands-on mode
// plays no script.
int64_t RoundsLimit(const RecordOptions& o) {
  const bool any_limit = o.rounds >= 0 || o.keys >= 0 || o.until_ms >= 0;
  return any_limit || o.edit ? o.rounds : 1;
}

// Hands-on, a run without --until-ms lasts until this long after the last
// key event given, to hear and see what the keys did; the program's end
// comes first when a key ends it.
constexpr double kHandsOnLingerMs = 10000;

int64_t TimeLimitMs(const RecordOptions& o) {
  if (o.until_ms >= 0 || !o.edit) return o.until_ms;
  double last = 0;
  for (const RecordOptions::KeyPress& press : o.press_keys)
    last = std::max(last, press.at_ms + 100);
  if (!o.input.empty()) last = std::max(last, double(o.input.back().at_ns) / 1e6);
  return int64_t(std::ceil(last + kHandsOnLingerMs));
}

MachineConfig MachineConfigOf(const RecordOptions& o) {
  MachineConfig config;
  config.pass_rate = o.pass_rate;
  config.speaker = o.speaker;
  config.data_dir = o.dir.c_str();
  if (!o.work_dir.empty()) config.work_dir = o.work_dir.c_str();
  config.arg_count = o.cues_off ? 1 : 0;
  config.stop_at_ms = TimeLimitMs(o);
  return config;
}

// The host hands its frames and audio to the outputs that want them, and
// plays the keys of the command line.
void SetUpHost(const RecordOptions& o, RecorderOutputs& outputs, RecorderHost& host) {
  if (outputs.takes_frames()) host.on_frame(RecorderOutputs::OnFrame, &outputs);
  if (outputs.takes_audio()) host.on_audio(RecorderOutputs::OnAudio, &outputs);
  for (const RecordOptions::KeyPress& press : o.press_keys)
    host.schedule_key(press.at_ms, press.at_ms + 100, press.scan);
  for (uint8_t scan : o.hold) host.hold_key(scan);
  host.play(o.input.data(), o.input.size());
}

// The program on its machine, with the sink that stops it at the limits
// and writes its events.
struct Recording {
  Recording(const RecordOptions& o, RecorderOutputs& outputs, std::vector<std::string>* lines)
      : sink(RoundsLimit(o), o.keys), host(std::make_unique<RecorderHost>(outputs)) {
    sink.log_to(outputs.log_file(), outputs.log_error());
    if (lines) sink.keep_lines(lines);
    SetUpHost(o, outputs, *host);
    machine = std::make_unique<Machine>(MachineConfigOf(o), *host, sink);
    sink.attach(machine.get());
    program = std::make_unique<ProgramState>(*machine, sink,
                                             o.edit ? Mode::HandsOn : Mode::Demonstration);
    if (!o.script.empty()) {
      program->key_reader.Script = o.script.data();
      program->key_reader.ScriptLength = uint16_t(o.script.size());
    }
  }
  const Quavex& q() const { return program->q; }

  RecorderSink sink;
  std::unique_ptr<RecorderHost> host;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<ProgramState> program;
  std::unique_ptr<ProgressLine> progress;  // for the command, not for tests in-process
};

void ShowProgress(const RecordOptions& o, Recording& run) {
  const ProgressLine::Limits limits{RoundsLimit(o), o.keys, TimeLimitMs(o)};
  run.progress = std::make_unique<ProgressLine>(stderr, limits, run.machine->ticks_per_second());
  run.host->show_progress(run.progress.get(), &run.q().key_reader);
}

// Runs the program to its end or a stop; true for a stop (a limit, a
// signal, a failed output).
bool RunToTheEnd(Recording& run) {
  bool stopped = false;
  try {
    RunProgram(run.program->q);
  } catch (const RecordingLimit&) {
    stopped = true;  // a clean stop: the display stays as it is
  }
  if (run.progress) run.progress->finish();
  run.machine->audio().finish();
  return stopped;
}

// ---- after the run ---------------------------------------------------------------

// Finishes every output, the quick ones first; false when any of it could
// not be written. `hurried`: a signal asked for the end at once meanwhile,
// and the video was left unfinished. The state is made for --state, and for
// the tests in-process (`keep`).
bool FinishOutputs(const RecordOptions& o, RecorderOutputs& outputs, Recording& run, bool keep,
                   RecordResult& result, bool& hurried) {
  bool ok = outputs.finish_streams();
  if (keep || !o.state_file.empty()) result.state = StateJson(run.program->q);
  ok = outputs.write_end_files(result.state, *run.machine) && ok;
  result.frames_presented = run.host->frames_presented();
  g_quick_outputs_written = 1;
  hurried = StopHurried() && outputs.has_video();
  if (hurried) return ok;
  return outputs.finish_video(run.machine->now_ms() / 1000.0) && ok;
}

// The summary line and the exit code: a signal, a failed output, a limit, or
// the program's own end.
void Summarize(const Recording& run, bool stopped, bool failed, bool hurried,
               RecordResult& result) {
  char summary[256];
  const Quavex& q = run.q();
  const double seconds = run.machine->now_ms() / 1000.0;
  // What the program took its keys from: the script's bytes, or hands-on
  // the key values it read from the keyboard.
  char keys[64];
  if (q.hands_on)
    std::snprintf(keys, sizeof keys, "%llu keys read",
                  static_cast<unsigned long long>(run.sink.keyboard_keys_read()));
  else
    std::snprintf(keys, sizeof keys, "%llu script bytes",
                  static_cast<unsigned long long>(q.key_reader.script_bytes_taken));
  const int signal_number = StopSignal();
  if (stopped && signal_number != 0) {
    std::snprintf(
        summary, sizeof summary, "quavex-record: stopped by %s after %s, %.1f s virtual%s",
        SignalName(signal_number), keys, seconds, hurried ? " (the video left unfinished)" : "");
    result.exit_code = 128 + signal_number;  // as the shell reports a signal
  } else if (stopped && failed) {
    std::snprintf(summary, sizeof summary,
                  "quavex-record: stopped by the failed output after %s, %.1f s virtual", keys,
                  seconds);
    result.exit_code = 1;
  } else if (stopped) {
    std::snprintf(summary, sizeof summary, "quavex-record: stopped at %s after %s, %.1f s virtual",
                  StopText(run.sink.stopped_by()), keys, seconds);
    result.exit_code = 0;
  } else {
    std::snprintf(summary, sizeof summary,
                  "quavex-record: the program ended (%s, exit code %d) after %s, %.1f s virtual",
                  q.end_how ? q.end_how : "?", q.exit_code, keys, seconds);
    result.exit_code = q.exit_code;
  }
  result.summary = summary;
}

// keep_lines: the in-process run of the tests, which keeps the log lines and
// shows no progress.
RecordResult RunOnce(const RecordOptions& o, bool keep_lines) {
  RecordResult result;
  result.exit_code = 1;
  auto outputs = std::make_unique<RecorderOutputs>(o);
  if (!outputs->prepare()) return result;
  Recording run(o, *outputs, keep_lines ? &result.log_lines : nullptr);
  if (!keep_lines) ShowProgress(o, run);
  const bool stopped = RunToTheEnd(run);
  const bool failed = outputs->failed();
  bool hurried = false;
  const bool ok = FinishOutputs(o, *outputs, run, keep_lines, result, hurried);
  Summarize(run, stopped, failed, hurried, result);
  if (!ok && result.exit_code == 0) result.exit_code = 1;
  return result;
}

}  // namespace

int RunRecorder(const RecordOptions& options) {
  // A closed pipe or a file size limit is a write error, told like any other.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  CatchStopSignals({SIGINT, SIGTERM, SIGHUP}, EndAtOnceWhenQuickOutputsAreWritten,
                   kBlockedOutputGraceSeconds);
  const RecordResult result = RunOnce(options, false);
  // On standard error: standard output carries only an output sent there.
  if (!result.summary.empty()) std::fprintf(stderr, "%s\n", result.summary.c_str());
  return result.exit_code;
}

// Unlike RunRecorder(), installs no signal handlers, so the calling process keeps its own.
RecordResult Record(const RecordOptions& options) { return RunOnce(options, true); }

}  // namespace qx
