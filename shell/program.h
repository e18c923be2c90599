// The main program: start-up order, the main loop and the program's end.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

// Runs the program until it ends; returns its exit code. A RecordingLimit
// passes through to the caller (the display is not given back then).
int RunProgram(Quavex& q);

void MainLoopIteration(Quavex& q);
void DispatchOrdinaryKey(Quavex& q, uint8_t code);
void DispatchSpecialKey(Quavex& q, uint8_t scan);
void EndOfIteration(Quavex& q);
void TraceBlock(Quavex& q);
void AltPreview(Quavex& q);

// Ends the program in order: graphics left, hook removed, then unwinds with
// ProgramEnd{exit_code, how}.
[[noreturn]] void EndProgram(Quavex& q, int exit_code, const char* how);
// A failure the design does not handle: message on standard error, exit 1.
[[noreturn]] void FailProgram(Quavex& q, const char* message);

}  // namespace qx
