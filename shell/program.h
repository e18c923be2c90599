// SPDX-License-Identifier: MIT
// The main program: start-up order, the main loop and the program's end, and
// the one object that owns the program's whole state.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "core/program_end.h"
#include "files/files_state.h"
#include "score/score_model.h"
#include "screen/screen_state.h"
#include "shell/key_reader.h"
#include "sound/sound_state.h"

namespace qx {

// Every section of the state and the program object that joins them, set up
// once per run (by main, the recorder and the tests).
struct Program {
  Program(Machine& machine, ProgramEvents& events)
      : q(machine, events, key_reader, score, screen, sound, files) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  KeyReaderState key_reader;
  ScoreState score;
  ScreenState screen;
  SoundState sound;
  FilesState files;
  Quavex q;
};

// Runs the program until it ends; returns its exit code. A RecordingLimit
// passes through to the caller (the display is not given back then).
int RunProgram(Quavex& q);

void MainLoopIteration(Quavex& q);
void DispatchOrdinaryKey(Quavex& q, uint8_t code);
void DispatchSpecialKey(Quavex& q, uint8_t scan_code);
void EndOfIteration(Quavex& q);
void TraceBlock(Quavex& q);
void AltPreview(Quavex& q);

}  // namespace qx
