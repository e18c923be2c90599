// SPDX-License-Identifier: MIT
// The one object that owns the program's whole state for one run: every
// subsystem's section, the key reader, and the program object (Quavex) that
// joins them. Set up once per run by main, the recorder, the web page and the
// tests; the program itself runs on `q` (shell/main_loop.h).
#pragma once

#include "core/program_events.h"
#include "core/quavex.h"
#include "files/files_state.h"
#include "platform/machine/machine.h"
#include "score/score_model.h"
#include "screen/screen_state.h"
#include "shell/key_reader.h"
#include "sound/sound_state.h"

namespace qx {

struct ProgramState {
  ProgramState(Machine& machine, ProgramEvents& events)
      : q(machine, events, script_keys, key_reader, score, screen, sound, files) {}
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // The demonstration's keys: the script, a real key ending it.
  ScriptKeyReader script_keys;
  KeyReaderState key_reader;
  ScoreState score;
  ScreenState screen;
  SoundState sound;
  FilesState files;
  Quavex q;
};

}  // namespace qx
