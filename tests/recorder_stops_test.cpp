// SPDX-License-Identifier: MIT
// How quavex-record stops when it is not its limit that stops it: a closed
// pipe is a write error like any other, and signals that come together are
// one request to stop; either way every other output is finished: the WAV's
// header tells its samples and the state is written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The WAV's header tells exactly the samples that follow it, and the state
// (as at a limit: the program did not end) stops where the sound stops.
void ExpectFinished(const std::string& wav, const std::string& state) {
  const std::vector<uint8_t> audio = test::ReadBytes(wav);
  ASSERT_GT(audio.size(), 44u);
  EXPECT_EQ(Le32(audio, 4), audio.size() - 8);
  EXPECT_EQ(Le32(audio, 40), audio.size() - 44);
  const std::string text = test::ReadText(state);
  ASSERT_TRUE(json::accept(text)) << "the state is written whole";
  const json s = json::parse(text);
  EXPECT_TRUE(s["ended"].is_null());
  EXPECT_NEAR(s["virtual_ms"].get<double>(), double(audio.size() - 44) / 2 / 48.0, 1.0);
}

// Waits until the process `pid` holds `signal_number` no longer pending:
// its handler has taken it (or the process is gone). Signals pending
// together are delivered lowest number first, and two of a kind become one,
// so a test of their order sends each only once the one before is taken.
void WaitUntilTaken(pid_t pid, int signal_number) {
  const uint64_t bit = uint64_t(1) << (signal_number - 1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    uint64_t pending = 0;
    bool zombie = !status;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) zombie = true;
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
        pending |= std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    }
    if (zombie || !(pending & bit)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
    WaitUntilTaken(pid, signal_number);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << "the code of the signal that asked first";
  ExpectFinished(wav, state);
}

}  // namespace
}  // namespace qx
