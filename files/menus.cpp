// SPDX-License-Identifier: MIT
// The F10 menu with its Save and Load menus, and the two yes/no questions.
// The three menus share one loop driven by a table each; the two questions
// share one loop as well.
#include "files/menus.h"

#include <cstdio>
#include <cstring>

#include "core/file_names.h"
#include "core/key_source.h"
#include "core/keys.h"
#include "core/program_end.h"
#include "core/quavex.h"
#include "editing/accord_copy.h"
#include "editing/playback.h"
#include "files/block_file.h"
#include "files/file_name_entry.h"
#include "files/files_state.h"
#include "files/save_files.h"
#include "score/score_model.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "sound/cues.h"

namespace qx {
namespace {

using keys::kDown;
using keys::kEnter;
using keys::kEsc;
using keys::kLeft;
using keys::kRight;
using keys::kUp;

// Play, SaveData, SaveBlock and LoadData act in hands-on mode only; in the
// demonstration they do nothing, as the items they stand for.
enum class MenuAction {
  None,
  OpenSave,
  OpenLoad,
  CopyAccord,
  Exit,
  SavePascal,
  LoadBlock,
  Play,
  SaveData,
  SaveBlock,
  LoadData
};

struct MenuItem {
  int first;  // highlight range handed to ShowMessage
  int end;
  uint8_t hotkeys[4];  // Latin small and capital, CP866 small and capital; 0 unused
  MenuAction action;
  // The item's hotkeys include 'P' (0x50), which is also the Down arrow: while
  // Down is held they act on the current item instead of choosing this one.
  bool shares_down_code;
};

struct Menu {
  const char* line;
  uint8_t help_context;
  int movable_items;  // items 1..movable_items can be highlighted
  const MenuItem* items;
  uint8_t extra_accepted;  // one more key that acts on the current item (0: none)
  bool stays_open;         // after an action
};

constexpr MenuItem kF10Items[] = {
    {1, 14, {}, MenuAction::None, false},
    {14, 28, {'i', 'I', 0xE8, 0x98}, MenuAction::None, false},
    {28, 34, {'s', 'S', 0xEB, 0x9B}, MenuAction::OpenSave, false},
    {34, 40, {'l', 'L', 0xA4, 0x84}, MenuAction::OpenLoad, false},
    {40, 51, {}, MenuAction::None, false},
    {51, 63, {'c', 0xE1, 0x91}, MenuAction::CopyAccord, false},
    {63, 69, {'p', 'P', 0xA7, 0x87}, MenuAction::Play, true},
    {69, 74, {}, MenuAction::None, false},
    {74, 80, {'q', 'Q', 0xA9, 0x89}, MenuAction::Exit, false},
};

constexpr MenuItem kSaveItems[] = {
    {15, 21, {'d', 'D', 0xA2, 0x82}, MenuAction::SaveData, false},
    {21, 29, {'p', 'P', 0xA7, 0x87}, MenuAction::SavePascal, true},
    {29, 36, {'b', 'B', 0xA8, 0x88}, MenuAction::SaveBlock, false},
    {36, 46, {'c', 0xE1, 0x91}, MenuAction::None, false},
};

constexpr MenuItem kLoadItems[] = {
    {17, 23, {'d', 'D', 0xA2, 0x82}, MenuAction::LoadData, false},
    {23, 30, {'b', 'B', 0xA8, 0x88}, MenuAction::LoadBlock, false},
    {30, 37, {'c', 0xE1, 0x91}, MenuAction::None, false},
};

constexpr Menu kF10Menu{msg::kF10Menu, 15, 9, kF10Items, 0, true};
constexpr Menu kSaveMenu{msg::kSaveMenu, 10, 4, kSaveItems, 0, false};
constexpr Menu kLoadMenu{msg::kLoadMenu, 11, 3, kLoadItems, kDown, false};

// The item whose hotkey k is, or 0.
int HotkeyItem(const Menu& menu, uint8_t k) {
  for (int item = 1; item <= menu.movable_items; ++item)
    for (uint8_t hotkey : menu.items[item - 1].hotkeys)
      if (hotkey != 0 && hotkey == k) return item;
  return 0;
}

bool Accepted(const Menu& menu, uint8_t k) {
  return k == kEnter || k == kEsc || k == kUp ||
         (menu.extra_accepted != 0 && k == menu.extra_accepted) || HotkeyItem(menu, k) != 0;
}

void SavePascal(Quavex& q) {
  if (!FileNameEntry(q, kPascalFileExtension)) return;
  char file_name[kFileNameWithExtension];
  NameWithExtension(q, kPascalFileExtension, file_name);
  ConfirmOverwrite(q, file_name);  // the answer changes nothing: no file is written
}

void Act(Quavex& q, MenuAction action) {
  switch (action) {
    case MenuAction::None:
      break;
    case MenuAction::OpenSave:
      SaveMenu(q);
      break;
    case MenuAction::OpenLoad:
      LoadMenu(q);
      break;
    case MenuAction::CopyAccord:
      CopyAccord(q);
      break;
    case MenuAction::Exit:
      if (ConfirmUnsaved(q)) EndProgram(q, 0, "exit_item");
      break;
    case MenuAction::SavePascal:
      SavePascal(q);
      break;
    case MenuAction::LoadBlock:
      LoadBlockFile(q);
      break;
    case MenuAction::Play:
      if (q.hands_on) PlayScore(q);
      break;
    case MenuAction::SaveData:
      if (q.hands_on) SaveScoreFile(q);
      break;
    case MenuAction::SaveBlock:
      if (q.hands_on) SaveBlockFile(q);
      break;
    case MenuAction::LoadData:
      if (q.hands_on) LoadScoreFile(q);
      break;
  }
}

void RunMenu(Quavex& q, const Menu& menu) {
  int item = 1;
  for (;;) {
    q.HelpContext = menu.help_context;
    const MenuItem& shown = menu.items[item - 1];
    ShowMessage(q, menu.line, shown.first, shown.end);
    const uint8_t k = ReadKeyValue(q);
    if (k == kLeft) item = item == 1 ? menu.movable_items : item - 1;
    if (k == kRight) item = item == menu.movable_items ? 1 : item + 1;
    if (!Accepted(menu, k)) continue;
    if (const int hot = HotkeyItem(menu, k); hot != 0) {
      if (!menu.items[hot - 1].shares_down_code || q.KeyDownTable[scan::kDown] == 0) item = hot;
    }
    if (k == kEsc || k == kUp) return;
    Act(q, menu.items[item - 1].action);
    if (!menu.stays_open) return;
  }
}

struct Question {
  uint8_t help_context;
  const char* text;
  int yes_first, yes_end, no_first, no_end;
};

// The yes/no loop of both questions: the warning once, Yes at the start.
bool AskYesNo(Quavex& q, const Question& question) {
  bool yes = true;
  Cue(q, 1000, 300);
  for (;;) {
    q.HelpContext = question.help_context;
    if (yes)
      ShowMessage(q, question.text, question.yes_first, question.yes_end);
    else
      ShowMessage(q, question.text, question.no_first, question.no_end);
    const uint8_t k = ReadKeyValue(q);
    if (k == kRight) yes = false;
    if (k == kLeft) yes = true;
    switch (k) {
      case 'Y':
      case 'y':
      case 0x8D:
      case 0xAD:
        return true;
      case 'N':
      case 'n':
      case 0x92:
      case 0xE2:
      case kUp:
        return false;
      case kEnter:
        return yes;
      default:
        break;  // Esc and every other key leave the question open
    }
  }
}

}  // namespace

void F10Menu(Quavex& q) {
  RunMenu(q, kF10Menu);
  ShowMessage(q, msg::kHelpLine, 2, 1);
}

void SaveMenu(Quavex& q) { RunMenu(q, kSaveMenu); }

void LoadMenu(Quavex& q) { RunMenu(q, kLoadMenu); }

bool ConfirmUnsaved(Quavex& q) {
  if (q.score.ScoreSaved) return true;
  return AskYesNo(q, {7, msg::kUnsavedQuestion, 31, 34, 36, 39});
}

bool ConfirmOverwrite(Quavex& q, const char* file_name) {
  // Whether the file would accept writing is tested without opening it so.
  if (!q.m.file_accepts_writing(FileArea::Work, file_name)) return true;
  // The line shows the name as typed, its middle cut when it is too long for
  // the 80 columns, so that the answer and its highlight stay on the line.
  constexpr size_t kLineColumns = 80;
  const size_t room =
      kLineColumns - std::strlen(msg::kOverwritePrefix) - std::strlen(msg::kOverwriteSuffix);
  char name[kLineColumns + 1];
  const size_t shown = FitName(q.files.CurrentFileName, room, name);
  char line[2 * kLineColumns];  // room for the compiler's bound; the text fits in 80
  std::snprintf(line, sizeof line, "%s%s%s", msg::kOverwritePrefix, name, msg::kOverwriteSuffix);
  const int L = int(shown);
  return AskYesNo(q, {6, line, L + 17, L + 20, L + 22, L + 25});
}

}  // namespace qx
