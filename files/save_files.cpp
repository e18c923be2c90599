// SPDX-License-Identifier: MIT
#include "files/save_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/file_names.h"
#include "core/key_source.h"
#include "core/quavex.h"
#include "files/block_file.h"
#include "files/file_name_entry.h"
#include "files/menus.h"
#include "files/score_file.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "sound/cues.h"

namespace qx {
namespace {

constexpr size_t kLineColumns = 80;

// Why a save failed, in the user's words.
const char* Reason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "not allowed to write there";
    case EROFS:
      return "the disk is read-only";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "the disk is full";
    case EISDIR:
      return "a folder has this name";
    case ENOENT:
    case ENOTDIR:
      return "there is no such folder";
    case ENAMETOOLONG:
      return "the name is too long";
    case EINVAL:
      return "that is no file";
    default:
      return std::strerror(error);
  }
}

// "Not saved: NAME - why (a key)" on the message line, the name's middle cut
// when the line would be longer than 80 columns; the warning tone; the
// message stays until a key is pressed. That key is taken whole: a special
// key's scan code left behind would reach the menu as a hotkey of its own
// (PgDn's 81 is 'Q', Exit; Del's 83 is 'S', Save).
void ShowSaveFailure(Quavex& q, const char* file_name, int error) {
  char reason[kLineColumns + 1];
  std::snprintf(reason, sizeof reason, " - %s  (a key)", Reason(error));
  constexpr char kNotSaved[] = " Not saved: ";
  const size_t fixed = sizeof kNotSaved - 1 + std::strlen(reason);
  char name[kLineColumns + 1] = "";
  if (fixed + 5 <= kLineColumns) FitName(file_name, kLineColumns - fixed, name);
  char line[3 * kLineColumns];
  std::snprintf(line, sizeof line, "%s%s%s", kNotSaved, name, reason);
  line[kLineColumns] = '\0';
  ShowMessage(q, line, 2, 1);
  Cue(q, 1000, 300);
  ReadKeyValue(q);
}

bool OtherBlocksEmpty(Quavex& q) {
  for (int b = 1; b <= kBlocks; ++b) {
    if (b == q.score.CurrentBlock) continue;
    for (const auto& row : q.score.Score[b - 1])
      for (uint8_t cell : row)
        if (cell != 0) return false;
  }
  return true;
}

// The name, the overwrite question and the file; `bytes` of `size` are what
// the file holds. True when it was written.
bool Save(Quavex& q, const char* extension, const uint8_t* bytes, size_t size) {
  if (!FileNameEntry(q, extension)) return false;
  char file_name[kFileNameWithExtension];
  NameWithExtension(q, extension, file_name);
  if (!ConfirmOverwrite(q, file_name)) return false;
  const int error = q.m.save_file(FileArea::Work, file_name, bytes, size);
  if (error != 0) {
    q.score.ScoreSaved = false;
    ShowSaveFailure(q, file_name, error);
    return false;
  }
  FileDoneCue(q);
  return true;
}

// rescue1 to rescue99: the file name entry takes eight characters.
constexpr int kRescueNames = 99;

}  // namespace

void SaveBlockFile(Quavex& q) {
  uint8_t file[kBlockFileSize];
  BlockFileBytes(&q.score.Score[q.score.CurrentBlock - 1][0][0], file);
  if (Save(q, kBlockFileExtension, file, sizeof file) && OtherBlocksEmpty(q))
    q.score.ScoreSaved = true;
}

void SaveScoreFile(Quavex& q) {
  uint8_t file[kScoreFileSize];
  ScoreFileBytes(&q.score.Score[0][0][0], file);
  if (Save(q, kScoreFileExtension, file, sizeof file)) q.score.ScoreSaved = true;
}

void RescueScore(Quavex& q) {
  uint8_t file[kScoreFileSize];
  ScoreFileBytes(&q.score.Score[0][0][0], file);
  int error = EEXIST;
  char name[16];
  for (int n = 1; n <= kRescueNames && error == EEXIST; ++n) {
    std::snprintf(name, sizeof name, "rescue%d.%s", n, kScoreFileExtension);
    error = q.m.save_file(FileArea::Work, name, file, sizeof file, Replace::Never);
  }
  if (error == 0) {
    q.score.ScoreSaved = true;
    std::fprintf(stderr, "quavex: the Score was not saved: it is written to %s\n", name);
  } else {
    std::fprintf(
        stderr, "quavex: the Score was not saved, and cannot be written: %s\n",
        error == EEXIST ? "rescue1.qvs to rescue99.qvs are all taken" : std::strerror(error));
  }
}

}  // namespace qx
