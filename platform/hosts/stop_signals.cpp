// SPDX-License-Identifier: MIT
#include "platform/hosts/stop_signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qx {
namespace {

constexpr long kSameRequestNs = 1000000000;  // one second
constexpr int kSignalsBeforeHaste = 3;

volatile std::sig_atomic_t g_first_signal = 0;
volatile std::sig_atomic_t g_signal_count = 0;
volatile std::sig_atomic_t g_hurried = 0;
volatile std::sig_atomic_t g_grace_over = 0;
int g_grace_seconds = 0;  // 0: interrupted calls go on (SA_RESTART)
// When the first came (CLOCK_MONOTONIC), written before g_first_signal.
volatile time_t g_first_seconds = 0;
volatile long g_first_nanoseconds = 0;
AtOnceFn g_at_once = nullptr;

// Only what a signal handler may call: clock_gettime, alarm, _exit, and
// at_once.
extern "C" void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  g_signal_count = g_signal_count + 1;
  if (g_first_signal == 0) {
    g_first_seconds = now.tv_sec;
    g_first_nanoseconds = now.tv_nsec;
    g_first_signal = signal_number;
    if (g_grace_seconds > 0) alarm(unsigned(g_grace_seconds));
  } else {
    const long long since_ns = (static_cast<long long>(now.tv_sec) - g_first_seconds) * 1000000000 +
                               (now.tv_nsec - g_first_nanoseconds);
    if (since_ns >= kSameRequestNs || g_signal_count > kSignalsBeforeHaste) {
      g_hurried = 1;
      if (!g_at_once || g_at_once(signal_number)) _exit(128 + g_first_signal);
    }
  }
  errno = saved_errno;
}

// The grace is over; from now on every second, so that a wait that began
// after this signal is interrupted by the next one.
extern "C" void OnGraceOver(int) {
  g_grace_over = 1;
  alarm(1);
}

}  // namespace

void CatchStopSignals(std::initializer_list<int> signals, AtOnceFn at_once, int grace_seconds) {
  g_at_once = at_once;
  g_grace_seconds = grace_seconds;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = grace_seconds > 0 ? 0 : SA_RESTART;
  // One handler at a time: the stop signals wait for each other.
  sigemptyset(&action.sa_mask);
  for (int signal_number : signals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : signals) {
    // Started under nohup: the hang-up stays ignored.
    struct sigaction old = {};
    if (signal_number == SIGHUP && sigaction(SIGHUP, nullptr, &old) == 0 &&
        old.sa_handler == SIG_IGN)
      continue;
    sigaction(signal_number, &action, nullptr);
  }
  if (grace_seconds > 0) {
    struct sigaction grace = {};
    grace.sa_handler = OnGraceOver;
    sigemptyset(&grace.sa_mask);
    sigaction(SIGALRM, &grace, nullptr);
  }
}

int StopSignal() { return g_first_signal; }

bool StopHurried() { return g_hurried != 0; }

bool StopWaitsOver() { return g_first_signal != 0 && (g_hurried != 0 || g_grace_over != 0); }

}  // namespace qx
