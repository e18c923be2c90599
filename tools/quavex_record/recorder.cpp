// SPDX-License-Identifier: MIT
#include "tools/quavex_record/recorder.h"

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/hosts/headless_host.h"
#include "platform/machine/machine.h"
#include "shell/key_reader.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"
#include "tools/quavex_record/png_writer.h"
#include "tools/quavex_record/progress_line.h"
#include "tools/quavex_record/recorder_sink.h"
#include "tools/quavex_record/video_writer.h"
#include "tools/quavex_record/wav_writer.h"

namespace qx {
namespace {

// SIGINT or SIGTERM, once one has come: the run then stops at its next wait
// with every output finished, as at a limit.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int signal_number) { g_stop_signal = signal_number; }

// The handlers are reset when they run, so a second signal ends the recorder
// at once.
void CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = int(SA_RESETHAND | SA_RESTART);  // flag bits in the header's int field
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The headless host, which passes a stop signal on to the machine and keeps
// the progress line up to date.
class RecorderHost : public HeadlessHost {
 public:
  void show_progress(ProgressLine* line, const KeyReaderState* keys) { line_ = line, keys_ = keys; }
  void on_time(Machine& machine) override {
    HeadlessHost::on_time(machine);
    if (g_stop_signal != 0) machine.request_stop();
    if (!line_) return;
    line_->update(machine.now_ticks(), keys_->script_bytes_taken, RoundsCompleted(*keys_));
  }

 private:
  ProgressLine* line_ = nullptr;
  const KeyReaderState* keys_ = nullptr;
};

// Where the host's frames and audio go while the program runs.
struct Streams {
  WavWriter wav;
  std::unique_ptr<VideoWriter> video;  // only when asked for
  std::string frames_dir;
  uint64_t frames_written = 0;
  bool frame_failed = false;
};

// Each picture carries the 70 Hz display frame from which it is shown, so a
// sequence of changed pictures can be turned back into steady time.
void OnFrame(void* context, const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
  Streams& s = *static_cast<Streams*>(context);
  if (s.video) s.video->add_frame(indices, palette16, frame);
  if (s.frames_dir.empty()) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s/%06llu.png", s.frames_dir.c_str(),
                static_cast<unsigned long long>(s.frames_written++));
  char comment[64];
  std::snprintf(comment, sizeof comment, "display frame %llu at %.3f ms",
                static_cast<unsigned long long>(frame),
                double(frame) * 1000.0 / Machine::kFramesPerSecond);
  if (!WriteIndexedPng(path, indices, kScreenHeight, palette16, comment, PngEffort::fast))
    s.frame_failed = true;
}

void OnAudio(void* context, const int16_t* samples, size_t count) {
  Streams& s = *static_cast<Streams*>(context);
  s.wav.write(samples, count);
  if (s.video) s.video->add_audio(samples, count);
}

struct LogFile {
  FILE* file = nullptr;
  ~LogFile() {
    if (file) std::fclose(file);
  }
};

bool Complain(const char* what, const std::string& path) {
  std::fprintf(stderr, "quavex-record: cannot write %s %s: %s\n", what, path.c_str(),
               std::strerror(errno));
  return false;
}

bool WriteState(const std::string& path, const nlohmann::json& state) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return Complain("the state", path);
  const std::string text = state.dump() + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written ? true : Complain("the state", path);
}

bool WritePictures(const RecordOptions& o, Machine& m) {
  uint8_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = m.palette_register(i);
  bool ok = true;
  if (!o.screenshot_file.empty()) {
    std::vector<uint8_t> frame(size_t(kScreenWidth) * kScreenHeight);
    m.compose_frame(frame.data());
    if (!WriteIndexedPng(o.screenshot_file.c_str(), frame.data(), kScreenHeight, palette))
      ok = Complain("the screenshot", o.screenshot_file);
  }
  if (!o.pages_prefix.empty()) {
    for (int page = 0; page < 2; ++page) {
      const std::string path = o.pages_prefix + std::to_string(page) + ".png";
      if (!WriteIndexedPng(path.c_str(), m.page_data(page), kScreenHeight, palette))
        ok = Complain("the page", path);
    }
  }
  return ok;
}

const char* StopText(RecorderSink::Stop stop) {
  switch (stop) {
    case RecorderSink::Stop::Rounds:
      return "rounds limit";
    case RecorderSink::Stop::Keys:
      return "keys limit";
    default:
      return "time limit";
  }
}

// ---- the outputs that stream while the program runs --------------------------

// Opened before the run, so a bad path is reported before a long run.
struct StreamedOutputs {
  Streams streams;
  LogFile log;
};

bool OpenLog(const RecordOptions& o, LogFile& log) {
  if (o.log_file.empty()) return true;
  log.file = std::fopen(o.log_file.c_str(), "w");
  if (!log.file) return Complain("the log", o.log_file);
  std::setvbuf(log.file, nullptr, _IOFBF, 1 << 16);
  return true;
}

bool OpenWav(const RecordOptions& o, WavWriter& wav) {
  if (o.wav_file.empty() || wav.open(o.wav_file.c_str(), kAudioRate)) return true;
  return Complain("the audio", o.wav_file);
}

bool CreateFramesDir(const RecordOptions& o, Streams& streams) {
  if (o.frames_dir.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(o.frames_dir, error);
  if (error) {
    std::fprintf(stderr, "quavex-record: cannot create %s: %s\n", o.frames_dir.c_str(),
                 error.message().c_str());
    return false;
  }
  streams.frames_dir = o.frames_dir;
  return true;
}

bool ComplainAboutVideo(const RecordOptions& o, const std::string& why) {
  std::fprintf(stderr, "quavex-record: cannot write the video %s: %s\n", o.video_file.c_str(),
               why.c_str());
  return false;
}

bool OpenVideo(const RecordOptions& o, Streams& streams) {
  if (o.video_file.empty()) return true;
  std::string why;
  streams.video = LoadVideoWriter(why);
  if (streams.video && !streams.video->open(o.video_file, VideoContainerOf(o.video_file),
                                            o.video_size, Machine::kFramesPerSecond, kAudioRate))
    why = streams.video->error();
  if (!streams.video || !why.empty()) return ComplainAboutVideo(o, why);
  return true;
}

bool OpenStreamedOutputs(const RecordOptions& o, StreamedOutputs& out) {
  return OpenLog(o, out.log) && OpenWav(o, out.streams.wav) && CreateFramesDir(o, out.streams) &&
         OpenVideo(o, out.streams);
}

// ---- the run -------------------------------------------------------------------

// One round is the default only when no limit is asked for.
int64_t RoundsLimit(const RecordOptions& o) {
  const bool any_limit = o.rounds >= 0 || o.keys >= 0 || o.until_ms >= 0;
  return any_limit ? o.rounds : 1;
}

MachineConfig MachineConfigOf(const RecordOptions& o) {
  MachineConfig config;
  config.pass_rate = o.pass_rate;
  config.speaker = o.speaker;
  config.data_dir = o.dir.c_str();
  config.arg_count = o.cues_off ? 1 : 0;
  config.stop_at_ms = o.until_ms;
  return config;
}

// The host hands its frames and audio to the streams that want them, and
// plays the keys of the command line.
void SetUpHost(const RecordOptions& o, Streams& streams, RecorderHost& host) {
  if (!o.frames_dir.empty() || streams.video) host.on_frame(OnFrame, &streams);
  if (streams.wav.is_open() || streams.video) host.on_audio(OnAudio, &streams);
  for (const RecordOptions::KeyPress& press : o.press_keys)
    host.schedule_key(press.at_ms, press.at_ms + 100, press.scan);
  for (uint8_t scan : o.hold) host.hold_key(scan);
}

// The program on its machine, with the sink that stops it at the limits
// and writes its events.
struct Recording {
  Recording(const RecordOptions& o, StreamedOutputs& outputs, std::vector<std::string>* lines)
      : sink(RoundsLimit(o), o.keys), host(std::make_unique<RecorderHost>()) {
    sink.log_to(outputs.log.file);
    if (lines) sink.keep_lines(lines);
    SetUpHost(o, outputs.streams, *host);
    machine = std::make_unique<Machine>(MachineConfigOf(o), *host, sink);
    sink.attach(machine.get());
    program = std::make_unique<ProgramState>(*machine, sink);
  }
  const Quavex& q() const { return program->q; }

  RecorderSink sink;
  std::unique_ptr<RecorderHost> host;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<ProgramState> program;
  std::unique_ptr<ProgressLine> progress;  // for the command, not for tests in-process
};

void ShowProgress(const RecordOptions& o, Recording& run) {
  const ProgressLine::Limits limits{RoundsLimit(o), o.keys, o.until_ms};
  run.progress = std::make_unique<ProgressLine>(stderr, limits, run.machine->ticks_per_second());
  run.host->show_progress(run.progress.get(), &run.q().key_reader);
}

// Runs the program to its end or a limit; true for a limit.
bool RunToTheEnd(Recording& run) {
  bool limit = false;
  try {
    RunProgram(run.program->q);
  } catch (const RecordingLimit&) {
    limit = true;  // a clean stop: the display stays as it is
  }
  if (run.progress) run.progress->finish();
  run.machine->audio().finish();
  return limit;
}

// ---- after the run ---------------------------------------------------------------

// Closes what streamed and writes what is taken at the end; false when any
// of it could not be written.
bool FinishOutputs(const RecordOptions& o, StreamedOutputs& outputs, Recording& run,
                   RecordResult& result) {
  Streams& streams = outputs.streams;
  bool ok = true;
  if (streams.wav.is_open() && !streams.wav.close()) ok = Complain("the audio", o.wav_file);
  if (streams.frame_failed) ok = Complain("a frame in", o.frames_dir);
  if (streams.video && !streams.video->close(run.machine->now_ms() / 1000.0))
    ok = ComplainAboutVideo(o, streams.video->error());
  if (outputs.log.file) {
    const bool flushed = std::fclose(outputs.log.file) == 0;
    outputs.log.file = nullptr;
    if (!flushed) ok = Complain("the log", o.log_file);
  }
  result.state = StateJson(run.program->q);
  if (!o.state_file.empty() && !WriteState(o.state_file, result.state)) ok = false;
  if (!WritePictures(o, *run.machine)) ok = false;
  result.frames_presented = run.host->frames_presented();
  return ok;
}

// The summary line and the exit code: a signal, a limit, or the program's
// own end.
void Summarize(const Recording& run, bool limit, RecordResult& result) {
  char summary[256];
  const Quavex& q = run.q();
  const double seconds = run.machine->now_ms() / 1000.0;
  const unsigned long long bytes = q.key_reader.script_bytes_taken;
  const int signal_number = g_stop_signal;
  if (limit && signal_number != 0) {
    std::snprintf(summary, sizeof summary,
                  "quavex-record: stopped by %s after %llu script bytes, %.1f s virtual",
                  signal_number == SIGINT ? "SIGINT" : "SIGTERM", bytes, seconds);
    result.exit_code = 128 + signal_number;  // as the shell reports a signal
  } else if (limit) {
    std::snprintf(summary, sizeof summary,
                  "quavex-record: stopped at %s after %llu script bytes, %.1f s virtual",
                  StopText(run.sink.stopped_by()), bytes, seconds);
    result.exit_code = 0;
  } else {
    std::snprintf(summary, sizeof summary,
                  "quavex-record: the program ended (%s, exit code %d) after %llu script bytes, "
                  "%.1f s virtual",
                  q.end_how ? q.end_how : "?", q.exit_code, bytes, seconds);
    result.exit_code = q.exit_code;
  }
  result.summary = summary;
}

// keep_lines: the in-process run of the tests, which keeps the log lines and
// shows no progress.
RecordResult RunOnce(const RecordOptions& o, bool keep_lines) {
  RecordResult result;
  result.exit_code = 1;
  auto outputs = std::make_unique<StreamedOutputs>();
  if (!OpenStreamedOutputs(o, *outputs)) return result;
  Recording run(o, *outputs, keep_lines ? &result.log_lines : nullptr);
  if (!keep_lines) ShowProgress(o, run);
  const bool limit = RunToTheEnd(run);
  const bool ok = FinishOutputs(o, *outputs, run, result);
  Summarize(run, limit, result);
  if (!ok && result.exit_code == 0) result.exit_code = 1;
  return result;
}

}  // namespace

int RunRecorder(const RecordOptions& options) {
  CatchStopSignals();
  const RecordResult result = RunOnce(options, false);
  if (!result.summary.empty()) std::printf("%s\n", result.summary.c_str());
  return result.exit_code;
}

RecordResult Record(const RecordOptions& options) { return RunOnce(options, true); }

}  // namespace qx
