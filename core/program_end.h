// SPDX-License-Identifier: MIT
// The program's end. Every end (the Exit item, UserStop, a failure) leaves
// graphics, removes the keyboard hook and unwinds with ProgramEnd to the
// runner (shell/main_loop.cpp), which records it and returns the exit code.
#pragma once

namespace qx {

struct Quavex;

struct ProgramEnd {
  int exit_code;
  const char* how;  // "user_stop", "exit_item", "window_closed", "failure"
};

// Gives the display and the keyboard back; safe to repeat.
void LeaveInOrder(Quavex& q);
// Ends the program in order: graphics left, hook removed, then unwinds with
// ProgramEnd{exit_code, how}.
[[noreturn]] void EndProgram(Quavex& q, int exit_code, const char* how);
// A failure the design does not handle: message on standard error, exit 1.
[[noreturn]] void FailProgram(Quavex& q, const char* message);

}  // namespace qx
