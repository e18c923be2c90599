// SPDX-License-Identifier: MIT
// Loading one Block from a block file: the marker 0xFF, then the Block's 144
// cells row after row, exactly as the Score keeps them.
#include "files/block_file.h"

#include <cstring>

#include "core/file_names.h"
#include "core/quavex.h"
#include "files/file_name_entry.h"
#include "files/files_state.h"
#include "files/menus.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "sound/cues.h"

namespace qx {
namespace {

static_assert(kBlockFileSize == 1 + sizeof(ScoreState::Score[0]));

// Reads up to kBlockFileSize bytes; -1 on a read error.
long ReadBlockBytes(Machine& m, int handle, uint8_t* bytes) {
  size_t got = 0;
  while (got < kBlockFileSize) {
    const long n = m.read_file(handle, bytes + got, kBlockFileSize - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += size_t(n);
  }
  return long(got);
}

void RedrawLoadedBlock(Quavex& q) {
  RedrawAllAccords(q);
  DrawOverviewMap(q);
}

void Warble(Quavex& q) {
  for (int i = 1; i <= 100; ++i) {
    CueTone(q, uint16_t(200 + i % 30));
    q.m.pause_ms(10);
  }
  StopTone(q);
}

void ClosingCue(Quavex& q) {
  CueTone(q, 2000);
  q.m.pause_ms(50);
  CueTone(q, 1500);
  q.m.pause_ms(50);
  StopTone(q);
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

enum class Attempt { Done, AskAgain };

Attempt TryLoad(Quavex& q) {
  if (!FileNameEntry(q, kBlockFileExtension)) return Attempt::Done;
  if (!ConfirmUnsaved(q)) return Attempt::Done;
  char file_name[kFileNameWithExtension];
  NameWithExtension(q, kBlockFileExtension, file_name);
  const int handle = q.m.open_file(file_name);
  if (handle < 0) {
    std::memset(q.score.Score[q.score.CurrentBlock - 1], 0, sizeof q.score.Score[0]);
    RedrawLoadedBlock(q);
    return Attempt::Done;
  }
  // The whole file is checked before the Block is touched, so a short or
  // damaged file leaves the Block as it was.
  uint8_t bytes[kBlockFileSize];
  const long got = ReadBlockBytes(q.m, handle, bytes);
  q.m.close_file(handle);
  if (got >= 0 && CheckBlockFile(bytes, size_t(got)) == BlockFileCheck::Good) {
    std::memcpy(q.score.Score[q.score.CurrentBlock - 1], bytes + 1, sizeof q.score.Score[0]);
    RedrawLoadedBlock(q);
    CueTone(q, 1000);
    q.m.pause_ms(150);
    CueTone(q, 500);
    q.m.pause_ms(150);
    StopTone(q);
    return Attempt::Done;
  }
  ShowMessage(q, msg::kBadFileFormat, 2, 1);
  Warble(q);
  return Attempt::AskAgain;
}

}  // namespace

// Every bad file asks for a name again; each attempt ends with its own
// closing cue and help line, given in one run at the end.
void LoadBlockFile(Quavex& q) {
  int attempts = 1;
  while (TryLoad(q) == Attempt::AskAgain) ++attempts;
  for (int i = 0; i < attempts; ++i) ClosingCue(q);
}

}  // namespace qx
