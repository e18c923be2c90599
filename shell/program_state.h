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
#include "shell/keyboard_keys.h"
#include "sound/sound_state.h"

namespace qx {

// The two ways the program runs: the demonstration, its keys from the
// script, and hands-on (quavex --edit), the editor played from the keyboard.
enum class Mode : uint8_t { Demonstration, HandsOn };

struct ProgramState {
  ProgramState(Machine& machine, ProgramEvents& events, Mode mode = Mode::Demonstration)
      : q(machine, events, script_keys, key_reader, score, screen, sound, files) {
    if (mode == Mode::HandsOn) {
      q.keys = &keyboard_keys;
      q.hands_on = true;
    }
  }
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // The demonstration's keys: the script, a real key ending it.
  ScriptKeyReader script_keys;
  // Hands-on mode's keys: the real keyboard.
  KeyboardKeyReader keyboard_keys;
  KeyReaderState key_reader;
  ScoreState score;
  ScreenState screen;
  SoundState sound;
  FilesState files;
  Quavex q;
};

}  // namespace qx
