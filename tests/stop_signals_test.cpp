// SPDX-License-Identifier: MIT
// Stop signals: those within a second of the first are one request, a later
// one or a fourth in all ends the process at once (in a child process, so
// the test's own signal handling stays as it is).
#include "platform/hosts/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>

namespace qx {
namespace {

constexpr int kStillRunning = 7;  // the child's exit code when nothing ended it

// Runs `body` in a child with the stop signals caught; its exit status.
int InChild(const std::function<void()>& body, AtOnceFn at_once = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    CatchStopSignals({SIGINT, SIGTERM, SIGHUP}, at_once);
    body();
    _exit(StopSignal() == 0 ? 0 : kStillRunning);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

void SleepMs(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

TEST(StopSignals, SignalsWithinASecondAreOneRequest) {
  // timeout(1) signals its child, then the child's group: twice at once.
  EXPECT_EQ(InChild([] {
              raise(SIGINT);
              raise(SIGINT);
              if (StopSignal() != SIGINT || StopHurried()) _exit(3);
            }),
            kStillRunning);
  EXPECT_EQ(InChild([] {
              raise(SIGTERM);
              raise(SIGINT);
              raise(SIGTERM);
              if (StopSignal() != SIGTERM || StopHurried()) _exit(3);
            }),
            kStillRunning);
}

TEST(StopSignals, ALaterSignalOrAFourthEndsAtOnce) {
  EXPECT_EQ(InChild([] {
              raise(SIGTERM);
              SleepMs(1100);
              raise(SIGTERM);
            }),
            128 + SIGTERM);
  EXPECT_EQ(InChild([] {
              for (int i = 0; i < 4; ++i) raise(SIGHUP);
            }),
            128 + SIGHUP);
  EXPECT_EQ(InChild([] {
              raise(SIGINT);
              for (int i = 0; i < 3; ++i) raise(SIGTERM);
            }),
            128 + SIGINT)
      << "the code of the signal that asked for the stop";
}

TEST(StopSignals, AtOnceCanLeaveTheEndToTheProgram) {
  // The program has quick work left: it finds the haste and ends by itself.
  EXPECT_EQ(InChild(
                [] {
                  for (int i = 0; i < 5; ++i) raise(SIGINT);
                  _exit(StopHurried() ? 42 : 3);
                },
                [](int) { return false; }),
            42);
}

TEST(StopSignals, AHangUpIgnoredFromTheStartStaysIgnored) {
  EXPECT_EQ(InChild([] {
              signal(SIGHUP, SIG_IGN);
              CatchStopSignals({SIGINT, SIGTERM, SIGHUP});
              raise(SIGHUP);
            }),
            0);
}

}  // namespace
}  // namespace qx
