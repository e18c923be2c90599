// SPDX-License-Identifier: MIT
#include "editing/accord_copy.h"

#include "core/key_source.h"
#include "core/keys.h"
#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "screen/screen_state.h"

namespace qx {

namespace {

using keys::kEnter;
using keys::kEsc;
using keys::kLeft;
using keys::kRight;
using keys::kUp;
constexpr uint8_t kSourceHelp = 13;
constexpr uint8_t kTargetHelp = 14;

// Moves `column` with Left and Right until Enter, Esc or Up; returns that key.
// The second code of a special key is compared like an ordinary one, so
// "M", "K" and "H" act as Right, Left and Up.
uint8_t ChooseColumn(Quavex& q, int16_t& column, uint8_t help_context, int16_t y) {
  for (;;) {
    q.HelpContext = help_context;
    const uint8_t key = ReadKeyValue(q);
    if (key == kRight && column < kColumns) ++column;
    if (key == kLeft && column > 1) --column;
    MoveCursor(q, static_cast<int16_t>(AccordX(column)), y);
    if (key == kEnter || key == kEsc || key == kUp) return key;
  }
}

// The sprite's present picture becomes part of what it restores when it
// leaves, so the source column keeps a still image of the cursor. Showing the
// sprite over itself does just that: it saves what is under it, the hand
// included, and ORs in a hand that is already there.
void LeaveStillCursor(Quavex& q) { ShowCursor(q); }

}  // namespace

void CopyAccord(Quavex& q) {
  const int16_t y = StaffPositionTable[q.score.PitchCursor];
  ShowMessage(q, msg::kCopySource, 2, 1);
  if (ChooseColumn(q, q.score.CurrentColumn, kSourceHelp, y) != kEnter) return;

  ShowMessage(q, msg::kCopyTarget, 2, 1);
  // Kept only while the target is chosen; the sprite gets it back below.
  const CursorSprite at_source = q.screen.Cursor;
  LeaveStillCursor(q);

  const int source = q.score.CurrentColumn;
  int16_t target = q.score.CurrentColumn;
  if (ChooseColumn(q, target, kTargetHelp, y) == kEnter) {
    for (int r = 1; r <= kRows; ++r)
      q.score.cell(q.score.CurrentBlock, r, target) = q.score.cell(q.score.CurrentBlock, r, source);
    q.score.ScoreSaved = false;
  }
  HideCursor(q);  // the moving cursor goes; the still picture stays
  q.screen.Cursor = at_source;
  RedrawAllAccords(q);  // its HideCursor removes the still picture as well
  DrawOverviewMap(q);
}

}  // namespace qx
