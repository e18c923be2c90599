// SPDX-License-Identifier: MIT
// The program object: one run of the program on one machine. Every
// operation of the program is a function of it, `Name(Quavex& q, ...)`.
//
// The state is one section per subsystem, each declared beside the code that
// owns it (the Score in score/, the screen's in screen/, ...). This folder is
// below them all, so it holds the sections by reference; the one object that
// owns them, ProgramState, is put together at the top
// (shell/program_state.h), once per run. What every subsystem shares is kept
// here, in the object itself, with the key source the keys come from.
#pragma once

#include <cstdint>

#include "core/key_source.h"
#include "core/program_events.h"
#include "platform/machine/machine.h"

namespace qx {

struct KeyReaderState;  // shell/key_reader.h
struct ScoreState;      // score/score_model.h
struct ScreenState;     // screen/screen_state.h
struct SoundState;      // sound/sound_state.h
struct FilesState;      // files/files_state.h

// The help page of the editor's main loop.
inline constexpr uint8_t kEditorHelpPage = 4;

struct Quavex {
  Quavex(Machine& machine, ProgramEvents& program_events, KeySource& key_source,
         KeyReaderState& key_reader_state, ScoreState& score_state, ScreenState& screen_state,
         SoundState& sound_state, FilesState& files_state)
      : m(machine),
        events(program_events),
        keys(&key_source),
        key_reader(key_reader_state),
        score(score_state),
        screen(screen_state),
        sound(sound_state),
        files(files_state) {}
  Quavex(const Quavex&) = delete;
  Quavex& operator=(const Quavex&) = delete;

  Machine& m;
  ProgramEvents& events;
  // Where NextKey, KeyHeld and KeyWaiting take their keys from; another
  // reader is installed by pointing this at it.
  KeySource* keys;

  KeyReaderState& key_reader;
  ScoreState& score;
  ScreenState& screen;
  SoundState& sound;
  FilesState& files;

  // ---- shared by every subsystem ------------------------------------------
  // The editor played from the real keyboard (quavex --edit) instead of the
  // demonstration: Save writes files, Play plays the whole Score, the help
  // pages are those of hands-on mode, and only Exit (or the window's close,
  // after the question about an unsaved Score) ends the program.
  bool hands_on = false;
  // Hands-on, a Score to begin with (a share link's, say): the 6090 bytes of
  // a Score file that CheckScoreFile found good (files/score_file.h), taken
  // into the Score when the start-up is done, as Load, Data would.
  const uint8_t* start_score = nullptr;
  // The help page of the dialog that is reading keys: each dialog sets it,
  // the help viewer shows it.
  uint8_t HelpContext = kEditorHelpPage;
  // A help page is shown and waits for the key that closes it (for a host
  // that turns a tap into that key).
  bool help_shown = false;
  // The keyboard hook's view of the physical keys, by scan code 0..128.
  uint8_t KeyDownTable[129] = {};
  bool keyboard_hook_installed = false;

  // ---- the end --------------------------------------------------------------
  bool ended = false;
  int exit_code = 0;
  const char* end_how = nullptr;
};

}  // namespace qx
