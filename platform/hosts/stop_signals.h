// SPDX-License-Identifier: MIT
// The signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP), taken
// as one request that the program answers at its next wait, ending in order.
// Signals within a second of the first are that same request: `timeout`
// signals its command and then its process group, so the command gets two.
// A signal after that second, or a fourth one in all, asks
// for the end at once.
#pragma once

#include <initializer_list>

namespace qx {

// Runs in the signal handler when the end is asked for at once, so it may
// only do what a handler may (set a flag, write(2), _exit). True: the
// process ends now, with 128 + the first signal's number. False: the program
// ends by itself within moments (it finds StopHurried()).
using AtOnceFn = bool (*)(int signal_number);

// Installs the handler for `signals` (a SIGHUP ignored from the start, as
// under nohup, stays ignored). Without `at_once` the end at once is
// immediate.
//
// With `grace_seconds` > 0, for a program whose outputs may block (a pipe
// whose reader has stopped reading, a FIFO that nobody opens): a stop signal
// interrupts a blocked open or write (EINTR) instead of letting it go on,
// and from `grace_seconds` after the first signal a timer (SIGALRM)
// interrupts one every second, so that no such wait outlasts
// StopWaitsOver() by more than a second. Without it, an interrupted call
// goes on where it was.
void CatchStopSignals(std::initializer_list<int> signals, AtOnceFn at_once = nullptr,
                      int grace_seconds = 0);

// The first stop signal's number, 0 while none has come.
int StopSignal();

// A later signal asked for the end at once.
bool StopHurried();

// A stop was asked for and a wait on an output that blocks is to end now:
// the end was hurried, or the grace has passed since the first signal.
bool StopWaitsOver();

}  // namespace qx
