// SPDX-License-Identifier: MIT
// How quavex-record stops when it is not its limit that stops it: a closed
// pipe is a write error like any other, signals that come together are one
// request to stop, and an output that blocks (its reader has stopped
// reading, or nobody opens the FIFO) does not hold a stop up; either way
// every other output is finished: the WAV's header tells its samples and the
// state is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

using nlohmann::json;
using test::CommandRun;
using test::TempDir;

const std::string kRecorder = std::string(QX_BINARY_DIR) + "/quavex-record";
const std::string kData = QX_DATA_DIR;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// The WAV's header tells exactly the samples that follow it.
void ExpectWavWhole(const std::string& wav) {
  const std::vector<uint8_t> audio = test::ReadBytes(wav);
  ASSERT_GE(audio.size(), 44u);
  EXPECT_EQ(Le32(audio, 4), audio.size() - 8);
  EXPECT_EQ(Le32(audio, 40), audio.size() - 44);
}

// The state, written whole; as at a limit, the program did not end.
json StateOf(const std::string& state) {
  const std::string text = test::ReadText(state);
  EXPECT_TRUE(json::accept(text)) << "the state is written whole: " << text.size() << " bytes";
  if (!json::accept(text)) return json::object();
  const json s = json::parse(text);
  EXPECT_TRUE(s["ended"].is_null());
  return s;
}

// Both finished, the state stopping where the sound stops.
void ExpectFinished(const std::string& wav, const std::string& state) {
  ExpectWavWhole(wav);
  const double samples = double(test::ReadBytes(wav).size() - 44) / 2;
  EXPECT_GT(samples, 0) << "the run was under way";
  const json s = StateOf(state);
  EXPECT_NEAR(s.value("virtual_ms", -1.0), samples / 48.0, 1.0);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RecorderStops, AClosedPipeIsAWriteErrorThatStopsTheRunWithEveryOtherOutputFinished) {
  TempDir dir;
  const std::string wav = dir / "a.wav", state = dir / "s.json", status = dir / "status";
  // The log to a reader that goes away after 100 bytes.
  const CommandRun run = test::RunCommand(
      "{ " + kRecorder + " --dir " + kData + " --rounds 3 --log /dev/stdout --wav " + wav +
      " --state " + state + "; echo $? > " + status + "; } | head -c 100 > /dev/null");
  EXPECT_EQ(test::ReadText(status), "1\n");
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 2u) << run.err;
  EXPECT_EQ(err[0], "quavex-record: cannot write the log /dev/stdout: Broken pipe");
  EXPECT_EQ(err[1].rfind("quavex-record: stopped by the failed output after ", 0), 0u) << err[1];
  ExpectFinished(wav, state);
}

TEST(RecorderStops, StandardOutputCarriesOnlyTheLogSentThere) {
  const CommandRun run =
      test::RunCommand(kRecorder + " --dir " + kData + " --keys 300 --log /dev/stdout");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GT(lines.size(), 300u);
  for (const std::string& line : lines) {
    ASSERT_TRUE(json::accept(line)) << line;
    EXPECT_TRUE(json::parse(line).contains("event")) << line;
  }
  EXPECT_EQ(Lines(run.err).size(), 1u) << "the summary, on standard error: " << run.err;
}

TEST(RecorderStops, TimeoutsDoubleSignalIsOneRequestToStop) {
  // timeout(1) signals its child, then the child's process group: the
  // recorder gets SIGINT twice at once, every time.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    TempDir dir;
    const std::string wav = dir / "i.wav", state = dir / "i.json";
    const CommandRun run =
        test::RunCommand("timeout --preserve-status -s INT 0.3 " + kRecorder + " --dir " + kData +
                         " --rounds 100000 --wav " + wav + " --state " + state);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err.rfind("quavex-record: stopped by SIGINT after ", 0), 0u) << run.err;
    ExpectFinished(wav, state);
  }
}

TEST(RecorderStops, AFourthSignalEndsAtOnceStillWithTheWavHeaderAndTheState) {
  TempDir dir;
  const std::string wav = dir / "a.wav", state = dir / "s.json", err = dir / "err";
  const pid_t pid = test::StartCommand(
      {kRecorder, "--dir", kData, "--rounds", "100000", "--wav", wav, "--state", state}, err);
  ASSERT_GT(pid, 0);
  test::WaitForFileSize(wav, 500000);  // the run well under way
  // Four signals in a row, each sent once the one before is taken: sent all
  // at once to a process that is not running (a busy machine), the kernel
  // would give SIGHUP first and make the two SIGINTs one.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGINT}) {
    kill(pid, signal_number);
    test::WaitUntilTaken(pid, signal_number);
  }
  EXPECT_EQ(test::WaitForExit(pid), 128 + SIGTERM) << "the code of the signal that asked first";
  ExpectFinished(wav, state);
}

// A FIFO whose reader has stopped reading, as one stopped with SIGSTOP: the
// test opens it to read (at once, without waiting for a writer) and reads
// nothing until drain(), so a writer blocks once the pipe is full. A small
// pipe (4 KB) makes even the state fill it.
class StalledReader {
 public:
  StalledReader(const std::string& path, bool small_pipe) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    if (small_pipe) {
      EXPECT_GT(fcntl(fd_, F_SETPIPE_SZ, 4096), 0);
    }
  }
  ~StalledReader() { close(fd_); }
  // Reads on until the writer closes it (or 60 s pass without a byte):
  // what came.
  std::string drain() {
    std::string got;
    char buffer[65536];
    for (pollfd ready{fd_, POLLIN, 0}; poll(&ready, 1, 60000) > 0;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0) got.append(buffer, size_t(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
};

// Standard output a pipe whose reader sleeps (as `quavex-record ... | sleep
// 60`): the test keeps the reading end and reads nothing. Small (4 KB), so
// that even the state fills it.
class SleepingPipe {
 public:
  SleepingPipe() {
    EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    EXPECT_GT(fcntl(fds_[0], F_SETPIPE_SZ, 4096), 0);
  }
  ~SleepingPipe() {
    close(fds_[0]);
    close_writing_end();
  }
  int writing_end() const { return fds_[1]; }
  // Once the recorder has its own: the test holds only the reading end.
  void close_writing_end() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Sends the signal once the recorder is blocked, and waits until it is
// taken. False when the recorder did not block (or had ended already: a
// grace that passed while a busy machine held the test up).
bool SendWhileBlocked(pid_t pid, int signal_number) {
  if (!test::WaitUntilAsleep(pid)) return false;
  kill(pid, signal_number);
  test::WaitUntilTaken(pid, signal_number);
  return true;
}

struct BlockedCase {
  const char* name;
  const char* option;  // the output that goes to the FIFO (or the pipe)
  const char* what;    // as its failure names it
  // A FIFO whose reader has stopped reading (its pipe of the usual size or
  // a small one), a FIFO that nobody opens, or /dev/stdout a pipe whose
  // reader sleeps.
  enum Reader { Stalled, SmallStalled, Nobody, Pipe } reader;
  // Each signal sent while the recorder is blocked, once the one before is
  // taken; a 0 is a pause of 1.1 s, which makes the next signal a later
  // one. The first signal alone ends the wait after its grace; a later one,
  // or a fourth, ends it at once.
  std::vector<int> signals;
};

TEST(RecorderStops, AnOutputThatBlocksIsLeftUnfinishedAtAStopWithEveryOtherOutputFinished) {
  const BlockedCase cases[] = {
      {"the log's reader stalled, one signal", "--log", "the log", BlockedCase::Stalled, {SIGINT}},
      {"the log's reader stalled, four signals",
       "--log",
       "the log",
       BlockedCase::Stalled,
       {SIGTERM, SIGTERM, SIGINT, SIGTERM}},
      {"nobody opens the log, a later signal",
       "--log",
       "the log",
       BlockedCase::Nobody,
       {SIGHUP, 0, SIGHUP}},
      {"the WAV's reader stalled, one signal",
       "--wav",
       "the audio",
       BlockedCase::Stalled,
       {SIGTERM}},
      {"the state's reader stalled at the end, one signal",
       "--state",
       "the state",
       BlockedCase::SmallStalled,
       {SIGINT}},
      {"the video's reader stalled, one signal",
       "--video",
       "the video",
       BlockedCase::Stalled,
       {SIGINT}},
      {"the log to a pipe whose reader sleeps, one signal",
       "--log",
       "the log",
       BlockedCase::Pipe,
       {SIGTERM}},
      {"the state to a pipe whose reader sleeps, one signal",
       "--state",
       "the state",
       BlockedCase::Pipe,
       {SIGINT}},
      {"nobody opens the state, one signal", "--state", "the state", BlockedCase::Nobody, {SIGINT}},
      {"nobody opens the video, one signal",
       "--video",
       "the video",
       BlockedCase::Nobody,
       {SIGTERM}},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool video = std::string(c.option) == "--video";
    if (video && !QX_HAVE_VIDEO) continue;
    TempDir dir;
    const std::string err = dir / "err";
    const std::string fifo =
        c.reader == BlockedCase::Pipe ? "/dev/stdout" : dir / (video ? "v.webm" : "fifo");
    std::string wav = dir / "a.wav", state = dir / "s.json", log = dir / "log";
    if (std::string(c.option) == "--log") log = fifo;
    if (std::string(c.option) == "--wav") wav = fifo;
    if (std::string(c.option) == "--state") state = fifo;
    std::unique_ptr<StalledReader> reader;
    SleepingPipe pipe;
    if (c.reader == BlockedCase::Nobody)
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    else if (c.reader != BlockedCase::Pipe)
      reader = std::make_unique<StalledReader>(fifo, c.reader == BlockedCase::SmallStalled);
    // The state goes at the end of a short run; the others block in the run.
    const bool at_the_end = std::string(c.option) == "--state";
    std::vector<std::string> argv = {kRecorder,
                                     "--dir",
                                     kData,
                                     at_the_end ? "--keys" : "--rounds",
                                     at_the_end ? "300" : "100000",
                                     "--wav",
                                     wav,
                                     "--state",
                                     state,
                                     "--log",
                                     log};
    if (video) argv.insert(argv.end(), {"--video", fifo, "--video-size", "640x480"});
    const pid_t pid = test::StartCommand(argv, err, pipe.writing_end());
    ASSERT_GT(pid, 0);
    const test::KilledIfLeft guard(pid);
    pipe.close_writing_end();
    ASSERT_TRUE(SendWhileBlocked(pid, c.signals.front())) << "the recorder blocked";
    for (size_t i = 1; i < c.signals.size(); ++i) {
      if (c.signals[i] == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      else
        SendWhileBlocked(pid, c.signals[i]);
    }
    EXPECT_EQ(test::WaitForExit(pid), 128 + c.signals.front()) << "the code of the first signal";
    const std::vector<std::string> lines = Lines(test::ReadText(err));
    ASSERT_EQ(lines.size(), 2u) << test::ReadText(err);
    EXPECT_EQ(lines[0], std::string("quavex-record: cannot write ") + c.what + " " + fifo +
                            ": it blocked (nothing read it) and was left unfinished at the stop");
    EXPECT_EQ(lines[1].rfind("quavex-record: stopped by SIG", 0), 0u) << lines[1];
    // Every other output finished.
    if (wav != fifo) ExpectWavWhole(wav);
    if (state != fifo) StateOf(state);
    if (log != fifo) {
      for (const std::string& line : Lines(test::ReadText(log))) EXPECT_TRUE(json::accept(line));
    }
  }
}

TEST(RecorderStops, AReaderThatReadsOnWithinTheGraceGetsTheWholeLog) {
  // The first request waits a while for an output that blocks: a reader
  // that goes on reading misses nothing, and nothing is said about it.
  TempDir dir;
  const std::string fifo = dir / "fifo", wav = dir / "a.wav", state = dir / "s.json",
                    err = dir / "err";
  StalledReader reader(fifo, false);
  const pid_t pid = test::StartCommand({kRecorder, "--dir", kData, "--rounds", "100000", "--log",
                                        fifo, "--wav", wav, "--state", state},
                                       err);
  ASSERT_GT(pid, 0);
  const test::KilledIfLeft guard(pid);
  ASSERT_TRUE(SendWhileBlocked(pid, SIGINT)) << "the recorder blocked";
  const std::vector<std::string> log = Lines(reader.drain());
  EXPECT_EQ(test::WaitForExit(pid), 128 + SIGINT);
  const std::vector<std::string> lines = Lines(test::ReadText(err));
  ASSERT_EQ(lines.size(), 1u) << test::ReadText(err);
  EXPECT_EQ(lines[0].rfind("quavex-record: stopped by SIGINT after ", 0), 0u) << lines[0];
  ExpectFinished(wav, state);
  // Every line whole, and a key event for every script byte taken.
  uint64_t keys = 0;
  for (const std::string& line : log) {
    ASSERT_TRUE(json::accept(line)) << line;
    keys += json::parse(line)["event"] == "key";
  }
  EXPECT_EQ(keys, StateOf(state)["script_bytes_taken"].get<uint64_t>());
}

}  // namespace
}  // namespace qx
