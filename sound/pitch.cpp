// SPDX-License-Identifier: MIT
#include "sound/pitch.h"

#include <iterator>

#include "core/quavex.h"
#include "score/score_model.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"

namespace qx {

namespace {
// Turns the pitches stored in a score column into mixer increments and plays them as one chord.
// PrepareWorkIncrementTable has to run first, and again whenever Transposition changes, because
// PitchIncrement reads the table it leaves in q.sound. PlayAccord and PreviewAccord both pass five
// such increments to MixVoices.
constexpr int kPitchCount = 95;
constexpr uint16_t kPreviewUnits = 2;

}  // namespace

// A voice sounds at increment x pass rate / 65536 Hz: pitch 37 under Transposition 4 reads index
// 41, and its 479 gives 440 Hz at 60200 passes a second.
const uint16_t IncrementTable[95] = {
    44,   47,   50,   53,   56,   59,   63,   67,   71,   75,   80,    85,    //
    89,   95,   101,  107,  113,  119,  127,  134,  142,  151,  160,   169,   //
    179,  190,  202,  213,  226,  239,  254,  269,  285,  302,  320,   339,   //
    359,  381,  403,  427,  453,  479,  508,  538,  570,  604,  640,   678,   //
    718,  761,  806,  854,  905,  959,  1016, 1076, 1140, 1208, 1280,  1356,  //
    1437, 1522, 1613, 1709, 1810, 1918, 2032, 2153, 2281, 2416, 2560,  2712,  //
    2874, 3044, 3226, 3418, 3620, 3836, 4064, 4306, 4562, 4832, 5120,  5424,  //
    5748, 6088, 6452, 6836, 7240, 7672, 8128, 8612, 9124, 9664, 10240,
};

void PrepareWorkIncrementTable(Quavex& q) {
  for (int i = 0; i < kPitchCount; ++i) q.sound.WorkIncrementTable[i] = IncrementTable[i];
  // Pitch 0 (no note) lands on this index, so it must be zeroed after the copy, which also
  // restores the entry an earlier Transposition silenced.
  if (q.sound.Transposition < std::size(q.sound.WorkIncrementTable))
    q.sound.WorkIncrementTable[q.sound.Transposition] = 0;
}

uint16_t PitchIncrement(const Quavex& q, int p) {
  // Above the last pitch nothing is stored: such a note is silent rather
  // than a read past the table.
  const int index = p + q.sound.Transposition;
  if (p < 0 || index >= kPitchCount) return 0;
  return q.sound.WorkIncrementTable[index];
}

void PlayAccord(Quavex& q, int column) {
  const uint8_t d = q.score.duration(column);
  // A duration code beyond the table gives 0 units.
  const uint16_t units = d < std::size(DurationLengthTable) ? DurationLengthTable[d] : 0;
  MixVoices(
      q, PitchIncrement(q, q.score.pitch(1, column)), PitchIncrement(q, q.score.pitch(2, column)),
      PitchIncrement(q, q.score.pitch(3, column)), PitchIncrement(q, q.score.pitch(4, column)),
      PitchIncrement(q, q.score.pitch(5, column)), units);
}

void PreviewAccord(Quavex& q) {
  uint16_t increments[kVoices + 1] = {};
  for (int v = 1; v <= kVoices; ++v)
    increments[v] =
        PitchIncrement(q, q.score.VoiceEnabled[v] ? q.score.pitch(v, q.score.CurrentColumn) : 0);
  // MixVoices takes its speed from q.sound.Tempo, so the preview's fixed tempo is swapped in
  // around the call.
  const uint16_t kept = q.sound.Tempo;
  q.sound.Tempo = PreviewTempo;
  MixVoices(q, increments[1], increments[2], increments[3], increments[4], increments[5],
            kPreviewUnits);
  q.sound.Tempo = kept;
}

}  // namespace qx
