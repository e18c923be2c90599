// SPDX-License-Identifier: MIT
#include "editing/playback.h"

#include "core/key_source.h"
#include "core/keys.h"
#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/score_view.h"
#include "sound/pitch.h"

namespace qx {
namespace {

// The first column of Block b whose Accord is in use, or 0.
int FirstAccord(Quavex& q, int b) {
  for (int k = 1; k <= kColumns; ++k)
    if (q.score.cell(b, kDurationRow, k) != 0) return k;
  return 0;
}

}  // namespace

bool TraceColumns(Quavex& q) {
  for (int k = 1; k <= kColumns; ++k) {
    // Asked before the empty-column test, so a held Esc is noticed at silent columns too.
    if (KeyHeld(q, scan::kEsc)) return false;
    if (q.score.duration(k) == 0) continue;
    MoveCursor(q, int16_t(AccordX(k)), int16_t(StaffY(q.score.PitchCursor)));
    PlayAccord(q, k);
    q.score.CurrentColumn = int16_t(k);
  }
  return true;
}

void PlayScore(Quavex& q) {
  int last = 0;
  // With music in Blocks 1 and 3 only, last becomes 3 and Block 2 is skipped below; an empty Score
  // leaves it 0, so nothing plays.
  for (int b = 1; b <= kBlocks; ++b)
    if (FirstAccord(q, b) != 0) last = b;
  ShowMessage(q, msg::kTracing, 2, 1);
  for (int b = 1; b <= last; ++b) {
    const int first = FirstAccord(q, b);
    if (first == 0) continue;  // nothing to hear there
    // A Block that is already current is not redrawn; another must be made current first, because
    // TraceColumns is not told which Block to play.
    if (b != q.score.CurrentBlock) {
      q.score.CurrentBlock = uint8_t(b);
      q.score.CurrentColumn = int16_t(first);
      RedrawBlock(q);
    }
    if (!TraceColumns(q)) return;
  }
}

}  // namespace qx
