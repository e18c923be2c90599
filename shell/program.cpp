#include "shell/program.h"

#include <cstdio>

#include "shell/key_reader.h"
#include "shell/quavex.h"

namespace qx {
int RunProgram(Quavex& q) {
  try {
    for (;;) MainLoopIteration(q);
  } catch (const ProgramEnd& end) {
    // One ordered ending for every path: graphics left, hook removed.
    if (q.m.in_graphics()) q.m.close_graph();
    RemoveKeyboardHook(q);
    q.ended = true;
    q.exit_code = end.exit_code;
    q.end_how = end.how;
    q.m.events().end(end.exit_code, end.how);
    return end.exit_code;
  }
}
void MainLoopIteration(Quavex& q) { NextKey(q); }
void DispatchOrdinaryKey(Quavex&, uint8_t) {}
void DispatchSpecialKey(Quavex&, uint8_t) {}
void EndOfIteration(Quavex&) {}
void TraceBlock(Quavex&) {}
void AltPreview(Quavex&) {}
void EndProgram(Quavex&, int exit_code, const char* how) {
  throw ProgramEnd{exit_code, how};
}
void FailProgram(Quavex& q, const char* message) {
  std::fprintf(stderr, "quavex: %s\n", message);
  EndProgram(q, 1, "failure");
}
}  // namespace qx
