// SPDX-License-Identifier: MIT
#include "editing/transposition.h"

#include "core/key_source.h"
#include "core/keys.h"
#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "sound/cues.h"
#include "sound/pitch.h"
#include "sound/sound_state.h"

namespace qx {

namespace {
constexpr uint8_t kTransposeHelp = 20;
// Played from the keyboard, a step takes the time the machine took for it
// ("JUST A SECOND"): held, Up or Down go on a semitone at a time at this
// pace, and a tap makes one step (the step itself costs no time here).
constexpr uint32_t kHandsOnStepMs = 200;
}  // namespace

void TransposeScore(Quavex& q) {
  q.HelpContext = kTransposeHelp;
  ShowMessage(q, msg::kTransposition, 2, 1);
  while (KeyHeld(q, scan::kKeyOne)) {
    if (KeyHeld(q, scan::kUp)) TranspositionStep(q, true);
    if (KeyHeld(q, scan::kDown)) TranspositionStep(q, false);
  }
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

void TranspositionStep(Quavex& q, bool up) {
  ShowMessage(q, msg::kJustASecond, 2, 1);
  q.score.ScoreSaved = false;
  // Notes leaving the range 1..56 are removed, not clamped; the DurationCode
  // row stays, so an Accord that loses all its notes plays as a rest.
  for (auto& block : q.score.Score) {
    for (int r = 0; r < kVoices; ++r) {
      for (uint8_t& p : block[r]) {
        if (p == 0) continue;
        if (up) {
          p = p < kHighestStaffPosition ? static_cast<uint8_t>(p + 1) : 0;
        } else {
          p = static_cast<uint8_t>(p - 1);
        }
      }
    }
  }
  RedrawAllAccords(q);
  if (q.hands_on) q.m.pause_ms(kHandsOnStepMs);
  ShowMessage(q, msg::kTransposition, 2, 1);
}

void ChangeTransposition(Quavex& q, bool up) {
  // The caller keeps the range: one down from 0 would wrap to 65535.
  q.sound.Transposition = uint16_t(up ? q.sound.Transposition + 1 : q.sound.Transposition - 1);
  PrepareWorkIncrementTable(q);
  DrawPitchBox(q);
  Cue(q, uint16_t(q.sound.Transposition * 16), 60);
}

}  // namespace qx
