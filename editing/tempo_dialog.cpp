// SPDX-License-Identifier: MIT
// The tempo dialog: arrows change the Tempo (the TempoBar) and the Transposition.
#include "editing/tempo_dialog.h"

#include "core/key_source.h"
#include "core/keys.h"
#include "core/quavex.h"
#include "editing/transposition.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "sound/cues.h"
#include "sound/sound_state.h"

namespace qx {

namespace {
using keys::kEsc;
constexpr uint8_t kSlower = keys::kRight;  // or M
constexpr uint8_t kFaster = keys::kLeft;   // or K
constexpr uint8_t kHigher = keys::kUp;     // or H
constexpr uint8_t kLower = keys::kDown;    // or P
constexpr uint8_t kTempoHelpPage = 8;
constexpr uint16_t kTempoStep = kTempoPerColumn;  // a step is a column of the TempoBar
constexpr uint16_t kHighestTempoBeforeStep = 5119;
constexpr uint16_t kLowestTempoBeforeStep = 256;
constexpr uint16_t kHighestTransposition = 50;
constexpr uint8_t kBoxColour = 1;

// One column of the TempoBar in the drawing colour, and the Tempo's cue.
void TempoTick(Quavex& q) {
  DrawTempoBarColumn(q);
  Cue(q, q.sound.Tempo, 10);
}
}  // namespace

void TempoDialog(Quavex& q) {
  ShowMessage(q, msg::kTempoDialog, 2, 1);
  // The demonstration's dialog names its page only after a key, so its
  // first key read shows the page before; at the keyboard, F9 is often that
  // first key and asks for the dialog's own.
  if (q.hands_on) q.HelpContext = kTempoHelpPage;
  uint8_t code;
  do {
    code = ReadKeyValue(q);
    q.HelpContext = kTempoHelpPage;
    if (code == kSlower && q.sound.Tempo <= kHighestTempoBeforeStep) {
      q.sound.Tempo = uint16_t(q.sound.Tempo + kTempoStep);
      q.m.set_color(kTempoBarColour);
      TempoTick(q);
    } else if (code == kFaster && q.sound.Tempo >= kLowestTempoBeforeStep) {
      q.m.set_color(kBoxColour);
      TempoTick(q);
      q.sound.Tempo = uint16_t(q.sound.Tempo - kTempoStep);
    } else if (code == kHigher && q.sound.Transposition < kHighestTransposition) {
      ChangeTransposition(q, true);
    } else if (code == kLower && q.sound.Transposition > 0) {
      ChangeTransposition(q, false);
    }
  } while (code != kEsc);
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

}  // namespace qx
