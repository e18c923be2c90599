// SPDX-License-Identifier: MIT
// Loading one Block from a block file (the marker 0xFF, then the Block's 144
// cells row after row, exactly as the Score keeps them), and, in hands-on
// mode, the whole Score from a Score file of 42 such records. Both go the
// same way: a name, the question about an unsaved Score, then the file.
#include "files/block_file.h"

#include <cstring>

#include "core/file_names.h"
#include "core/quavex.h"
#include "files/file_name_entry.h"
#include "files/files_state.h"
#include "files/menus.h"
#include "files/score_file.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "sound/cues.h"

namespace qx {
namespace {

static_assert(kBlockFileSize == 1 + sizeof(ScoreState::Score[0]));
static_assert(kScoreFileSize == kBlocks * (1 + sizeof(ScoreState::Score[0])));

// What a load reads into: the current Block, or the whole Score.
struct FileKind {
  const char* extension;
  size_t size;  // the bytes a good file holds (more are read to tell a longer one)
  BlockFileCheck (*check)(const uint8_t* bytes, size_t length);
  void (*take)(Quavex& q, const uint8_t* bytes);  // from checked bytes
  void (*empty)(Quavex& q);                       // for a file that does not exist
  bool loaded_is_saved;                           // a loaded file leaves nothing unsaved
};

uint8_t* CurrentBlockCells(Quavex& q) { return &q.score.Score[q.score.CurrentBlock - 1][0][0]; }

const FileKind kBlockKind{kBlockFileExtension,
                          kBlockFileSize,
                          CheckBlockFile,
                          [](Quavex& q, const uint8_t* bytes) {
                            std::memcpy(CurrentBlockCells(q), bytes + 1, kBlockCells);
                          },
                          [](Quavex& q) { std::memset(CurrentBlockCells(q), 0, kBlockCells); },
                          false};

const FileKind kScoreKind{kScoreFileExtension,
                          kScoreFileSize,
                          CheckScoreFile,
                          [](Quavex& q, const uint8_t* bytes) {
                            uint8_t file[kScoreFileSize];
                            std::memcpy(file, bytes, sizeof file);
                            ScoreFromFile(file, &q.score.Score[0][0][0]);
                          },
                          [](Quavex& q) { std::memset(q.score.Score, 0, sizeof q.score.Score); },
                          true};

// Reads up to `capacity` bytes; -1 on a read error.
long ReadUpTo(Machine& m, int handle, uint8_t* bytes, size_t capacity) {
  size_t got = 0;
  while (got < capacity) {
    const long n = m.read_file(handle, bytes + got, capacity - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += size_t(n);
  }
  return long(got);
}

void RedrawLoaded(Quavex& q) {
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

Attempt TryLoad(Quavex& q, const FileKind& kind) {
  if (!FileNameEntry(q, kind.extension)) return Attempt::Done;
  if (!ConfirmUnsaved(q)) return Attempt::Done;
  char file_name[kFileNameWithExtension];
  NameWithExtension(q, kind.extension, file_name);
  const int handle = q.m.open_file(FileArea::Work, file_name);
  if (handle < 0) {
    kind.empty(q);
    RedrawLoaded(q);
    if (kind.loaded_is_saved) q.score.ScoreSaved = true;
    return Attempt::Done;
  }
  // The whole file is checked before the Score is touched, so a short or
  // damaged file leaves it as it was.
  uint8_t bytes[kScoreFileSize + 1];
  const long got = ReadUpTo(q.m, handle, bytes, kind.size + 1);
  q.m.close_file(handle);
  if (got >= 0 && kind.check(bytes, size_t(got)) == BlockFileCheck::Good) {
    kind.take(q, bytes);
    RedrawLoaded(q);
    if (kind.loaded_is_saved) q.score.ScoreSaved = true;
    FileDoneCue(q);
    return Attempt::Done;
  }
  ShowMessage(q, msg::kBadFileFormat, 2, 1);
  Warble(q);
  return Attempt::AskAgain;
}

// Every bad file asks for a name again; each attempt ends with its own
// closing cue and help line, given in one run at the end.
void Load(Quavex& q, const FileKind& kind) {
  int attempts = 1;
  while (TryLoad(q, kind) == Attempt::AskAgain) ++attempts;
  for (int i = 0; i < attempts; ++i) ClosingCue(q);
}

}  // namespace

void FileDoneCue(Quavex& q) {
  CueTone(q, 1000);
  q.m.pause_ms(150);
  CueTone(q, 500);
  q.m.pause_ms(150);
  StopTone(q);
}

void LoadBlockFile(Quavex& q) { Load(q, kBlockKind); }

void LoadScoreFile(Quavex& q) { Load(q, kScoreKind); }

}  // namespace qx
