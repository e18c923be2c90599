// SPDX-License-Identifier: MIT
#include "core/program_end.h"

#include <cstdio>

#include "core/keys.h"
#include "core/quavex.h"

namespace qx {

// Cleans up before throwing, so whoever catches ProgramEnd finds graphics closed and the hook
// removed.
void LeaveInOrder(Quavex& q) {
  if (q.m.in_graphics()) q.m.close_graph();
  RemoveKeyboardHook(q);
}

void EndProgram(Quavex& q, int exit_code, const char* how) {
  LeaveInOrder(q);
  throw ProgramEnd{exit_code, how};
}

void FailProgram(Quavex& q, const char* message) {
  LeaveInOrder(q);
  std::fprintf(stderr, "quavex: %s\n", message);
  // This repeats LeaveInOrder, whose two checks then find nothing left to undo.
  EndProgram(q, 1, "failure");
}

}  // namespace qx
