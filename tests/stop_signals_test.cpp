// SPDX-License-Identifier: MIT
// Stop signals: those within a second of the first are one request, a later
// one or a fourth in all ends the process at once, and with a grace a write
// that blocks is interrupted until the stop has waited long enough (in a
// child process, so the test's own signal handling stays as it is).
#include "platform/hosts/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <vector>

#include "tests/support/command.h"

namespace qx {
namespace {

constexpr int kStillRunning = 7;  // the child's exit code when nothing ended it

// Starts `body` in a child with the stop signals caught.
pid_t StartChild(const std::function<void()>& body, AtOnceFn at_once = nullptr,
                 int grace_seconds = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    CatchStopSignals({SIGINT, SIGTERM, SIGHUP}, at_once, grace_seconds);
    body();
    _exit(StopSignal() == 0 ? 0 : kStillRunning);
  }
  return pid;
}

// The child's exit status (1000 + the signal that killed it).
int ExitOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Runs `body` in a child with the stop signals caught; its exit status.
int InChild(const std::function<void()>& body, AtOnceFn at_once = nullptr) {
  return ExitOf(StartChild(body, at_once));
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

// A pipe that nobody reads, filled to the brim: the next write to its
// writing end blocks.
struct FullPipe {
  FullPipe() {
    if (pipe(fds) != 0) return;
    const int flags = fcntl(fds[1], F_GETFL);
    fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    const char bytes[4096] = {};
    while (write(fds[1], bytes, sizeof bytes) > 0) {
    }
    fcntl(fds[1], F_SETFL, flags);
  }
  ~FullPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

// How writes into the full pipe end in the child: 41 when signals
// interrupted them (EINTR) before the stop's waits were over, and again once
// they were; 3 when a write went on across the signals and completed
// (someone read the pipe); 5 when the waits were over at the first
// interruption.
int BlockedWrites(int fd) {
  const char byte = 1;
  bool interrupted_before = false;
  for (;;) {
    if (write(fd, &byte, 1) == 1) return 3;
    if (errno != EINTR) return 4;
    if (StopWaitsOver()) return interrupted_before ? 41 : 5;
    interrupted_before = true;
  }
}

TEST(StopSignals, WithAGraceABlockedWriteIsInterruptedUntilTheStopHasWaitedLongEnough) {
  // One signal: the write is interrupted, the waits are not yet over, and
  // the timer interrupts the next write once the grace has passed.
  {
    FullPipe full;
    const pid_t pid = StartChild([&] { _exit(BlockedWrites(full.fds[1])); }, nullptr, 1);
    const test::KilledIfLeft guard(pid);
    ASSERT_TRUE(test::WaitUntilAsleep(pid));
    kill(pid, SIGINT);
    EXPECT_EQ(ExitOf(pid), 41);
  }
  // A fourth signal ends the waits at once, long before a grace of 100 s.
  {
    FullPipe full;
    const pid_t pid =
        StartChild([&] { _exit(BlockedWrites(full.fds[1])); }, [](int) { return false; }, 100);
    const test::KilledIfLeft guard(pid);
    ASSERT_TRUE(test::WaitUntilAsleep(pid));
    kill(pid, SIGINT);
    test::WaitUntilTaken(pid, SIGINT);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(test::WaitUntilAsleep(pid)) << "blocked in the next write";
      kill(pid, SIGTERM);
      test::WaitUntilTaken(pid, SIGTERM);
    }
    EXPECT_EQ(ExitOf(pid), 41);
  }
}

TEST(StopSignals, WithoutAGraceABlockedWriteGoesOnAcrossTheSignal) {
  FullPipe full;
  const pid_t pid = StartChild([&] { _exit(BlockedWrites(full.fds[1])); });
  const test::KilledIfLeft guard(pid);
  ASSERT_TRUE(test::WaitUntilAsleep(pid));
  kill(pid, SIGINT);
  test::WaitUntilTaken(pid, SIGINT);
  // Reading makes room: the write that the signal did not end completes.
  std::vector<char> room(65536);
  ASSERT_GT(read(full.fds[0], room.data(), room.size()), 0);
  EXPECT_EQ(ExitOf(pid), 3);
}

}  // namespace
}  // namespace qx
