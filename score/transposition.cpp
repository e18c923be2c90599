#include "score/transposition.h"

#include "score/editing.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "shell/key_reader.h"
#include "shell/quavex.h"

namespace qx {

namespace {
constexpr uint8_t kKeyOneScan = 2;
constexpr uint8_t kUpScan = keys::kUp;
constexpr uint8_t kDownScan = keys::kDown;
constexpr uint8_t kTransposeHelp = 20;
constexpr int kHighestPosition = 56;
}  // namespace

void TransposeScore(Quavex& q) {
  q.HelpContext = kTransposeHelp;
  ShowMessage(q, msg::kTransposition, 2, 1);
  while (KeyHeld(q, kKeyOneScan)) {
    if (KeyHeld(q, kUpScan)) TranspositionStep(q, true);
    if (KeyHeld(q, kDownScan)) TranspositionStep(q, false);
  }
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

void TranspositionStep(Quavex& q, bool up) {
  ShowMessage(q, msg::kJustASecond, 2, 1);
  q.ScoreSaved = false;
  // Notes leaving the range 1..56 are removed, not clamped; the DurationCode
  // row stays, so an Accord that loses all its notes plays as a rest.
  for (auto& block : q.score) {
    for (int r = 0; r < kVoices; ++r) {
      for (uint8_t& p : block[r]) {
        if (p == 0) continue;
        if (up) {
          p = p < kHighestPosition ? static_cast<uint8_t>(p + 1) : 0;
        } else {
          p = static_cast<uint8_t>(p - 1);
        }
      }
    }
  }
  RedrawAllAccords(q);
  ShowMessage(q, msg::kTransposition, 2, 1);
}

}  // namespace qx
