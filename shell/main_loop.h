// SPDX-License-Identifier: MIT
// The main program: start-up order, the main loop with its dispatch, and the
// program's end. The state it runs on is set up in shell/program_state.h.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

// Runs the program until it ends; returns its exit code. A RecordingLimit
// passes through to the caller (the display is not given back then).
int RunProgram(Quavex& q);

// The end that a stop signal to the window asks for (SIGTERM, SIGINT,
// SIGHUP), taken at the program's next wait: graphics left in order, and
// the exit code a shell gives a process the signal ended, 128 + its number.
// Hands-on, an unsaved Score is written first (RescueScore).
int EndBySignal(Quavex& q, int signal_number);

void MainLoopIteration(Quavex& q);
void DispatchOrdinaryKey(Quavex& q, uint8_t code);
void DispatchSpecialKey(Quavex& q, uint8_t scan_code);
void EndOfIteration(Quavex& q);
void TraceBlock(Quavex& q);
void AltPreview(Quavex& q);

}  // namespace qx
