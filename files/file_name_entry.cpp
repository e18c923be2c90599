// SPDX-License-Identifier: MIT
// The one-line file name editor on the message line.
#include "files/file_name_entry.h"

#include <cstring>

#include "core/key_source.h"
#include "core/keys.h"
#include "core/quavex.h"
#include "files/files_state.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/solid_fill.h"
#include "sound/cues.h"

namespace qx {
namespace {

using keys::kBackspace;
using keys::kEnter;
using keys::kEsc;
constexpr int kNameX = 148;
// Eight characters fill one component. From there on only '\' gets past this limit, and it starts
// a new count.
constexpr int kComponentLimit = 8;
constexpr size_t kNameCapacity = sizeof(FilesState::CurrentFileName) - 1;  // 255

constexpr const char* kReservedNames[] = {"con",  "prn",  "aux",  "clock", "com1", "com2",
                                          "com3", "com4", "lpt1", "lpt2",  "lpt3"};

// The cursor is an 8 x 3 bar drawn by exclusive-or with 1: colour 0 on the
// colour-1 line, and drawn twice it is gone.
constexpr uint8_t kCursorPixels[8 * 3] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                          1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr ImageView kCursor{8, 3, kCursorPixels};

// Accept adds the key to the name. Refuse leaves the text alone but still ends the first-key
// state, while Ignore drops the key and keeps that state.
enum class Verdict { Accept, Refuse, Ignore };

struct Entry {
  Quavex& q;
  const char* extension;
  size_t length;
  int x;
  int counter;  // characters after the last ':' or '\'
  // While this holds, an accepted character replaces the old name instead of extending it.
  bool first_key = true;
  bool drive = false;
};

bool Allowed(uint8_t k) {
  // Capitals can't be typed, so the lower-case list of reserved names is enough for typed names.
  return (k >= '0' && k <= '9') || (k >= 'a' && k <= 'z') || k == ':' || k == '\\' || k == '_';
}

bool Separator(char c) { return c == ':' || c == '\\'; }

int ComponentLength(const char* name, size_t length) {
  size_t start = length;
  while (start > 0 && !Separator(name[start - 1])) --start;
  return int(length - start);
}

char LastCharacter(const Entry& e) {
  return e.length ? e.q.files.CurrentFileName[e.length - 1] : 0;
}

void FillLine(Quavex& q, int x1, int x2) {
  FillBar(q, x1, 1, x2, 8, 1);  // the library clips at the right edge
}

void DrawText(Quavex& q, int x, const char* text) {
  q.m.set_color(15);
  q.m.out_text_xy(x, 1, text);
}

void DrawExtensionAndCursor(Entry& e) {
  char extension[8] = ".";
  std::strncat(extension, e.extension, 3);
  DrawText(e.q, e.x + 6, extension);
  e.q.m.put_image(e.x, 6, kCursor, PutMode::Xor);
}

Verdict Decide(const Entry& e, uint8_t k) {
  const char last = LastCharacter(e);
  if (e.counter >= kComponentLimit && k != '\\' && !e.first_key) return Verdict::Refuse;
  if (!Allowed(k)) return Verdict::Refuse;
  if (Separator(char(k)) && e.first_key) {
    // Tested against the old name, although an accepted key replaces it.
    if (k == ':') return e.length == 1 && last != '\\' ? Verdict::Accept : Verdict::Ignore;
    return last == ':' ? Verdict::Accept : Verdict::Ignore;
  }
  // The count is 0 after a ':', so the '\' rule below would ignore the '\' of "c:\" without this
  // line.
  if (k == '\\' && last == ':') return Verdict::Accept;
  if (k == ':' && e.drive) return Verdict::Ignore;
  if (k == ':') return e.length == 1 && last != '\\' ? Verdict::Accept : Verdict::Ignore;
  // An empty component can't be closed. The test of the last character is needed as well: a name
  // restarted with '\' has a count of 1, yet a second '\' must be ignored.
  if (k == '\\') return e.counter == 0 || last == '\\' ? Verdict::Ignore : Verdict::Accept;
  return Verdict::Accept;
}

void Append(Entry& e, uint8_t k) {
  char* name = e.q.files.CurrentFileName;
  const bool replaces = e.first_key;
  if (replaces) {
    FillLine(e.q, 146, kScreenWidth - 1);
    e.x = kNameX;
    e.length = 0;
    e.counter = 0;
  }
  // Clears the old cursor and extension: "." and three letters of 8 pixels, starting at x + 6, end
  // at x + 37.
  FillLine(e.q, e.x, e.x + 39);
  const char text[2] = {char(k), 0};
  DrawText(e.q, e.x, text);
  e.x += 8;
  name[e.length++] = char(k);
  name[e.length] = 0;
  if (k == ':') e.drive = true;
  // A separator that starts a new name counts as its first character.
  if (Separator(char(k)))
    e.counter = replaces ? 1 : 0;
  else
    ++e.counter;
  DrawExtensionAndCursor(e);
}

void DeleteLast(Entry& e) {
  if (e.length == 0) return;
  char* name = e.q.files.CurrentFileName;
  if (name[e.length - 1] == ':') e.drive = false;
  name[--e.length] = 0;
  e.x -= 8;
  // Counted afresh from the text, since removing a separator makes the component before it current
  // again: "ab\" goes from 0 back to 2.
  e.counter = ComponentLength(name, e.length);
  // x has already moved back by 8, so the old extension now ends at x + 45. The fill must reach
  // past it.
  FillLine(e.q, e.x, e.x + 46);
  DrawExtensionAndCursor(e);
}

void MarkReservedName(Quavex& q) {
  for (const char* reserved : kReservedNames)
    if (std::strcmp(q.files.CurrentFileName, reserved) == 0) {
      // The longest reserved name has five characters, so the '#' fits in the store.
      std::strcat(q.files.CurrentFileName, "#");
      return;
    }
}

}  // namespace

void NameWithExtension(const Quavex& q, const char* extension,
                       char (&file_name)[kFileNameWithExtension]) {
  // The largest result fills the array exactly: 255 characters, the dot, three of the extension
  // and the NUL make 260.
  std::strcpy(file_name, q.files.CurrentFileName);
  std::strcat(file_name, ".");
  std::strncat(file_name, extension, 3);
}

size_t FitName(const char* name, size_t room, char* out) {
  constexpr char kCut[] = "...";
  constexpr size_t kCutLength = sizeof kCut - 1;
  const size_t length = std::strlen(name);
  if (length <= room) {
    std::memcpy(out, name, length + 1);
    return length;
  }
  // The head gets the odd character. With a room of 10, 4 characters, "..." and the last 3 are
  // kept. A room below 3 would wrap the unsigned tail.
  const size_t head = (room - kCutLength + 1) / 2;
  const size_t tail = room - kCutLength - head;
  std::memcpy(out, name, head);
  std::memcpy(out + head, kCut, kCutLength);
  std::memcpy(out + head + kCutLength, name + length - tail, tail);
  out[room] = '\0';
  return room;
}

bool FileNameEntry(Quavex& q, const char* extension) {
  // Guarantees that strlen stops inside the array, whatever the store held before.
  q.files.CurrentFileName[kNameCapacity] = 0;
  const size_t length = std::strlen(q.files.CurrentFileName);
  Entry e{q, extension, length, kNameX + 8 * int(length),
          ComponentLength(q.files.CurrentFileName, length)};

  ShowMessage(q, msg::kFileNamePrompt, 2, 1);
  FillBar(q, 141, 11, 210, 34, 1);  // the FileNameBox stays empty meanwhile
  DrawText(q, kNameX, q.files.CurrentFileName);
  DrawExtensionAndCursor(e);

  uint8_t k = 0;
  for (;;) {
    q.HelpContext = 5;
    q.m.pause_ms(5);
    q.m.pause_ms(5);
    k = NextKey(q);
    Cue(q, 600, 1);
    Verdict verdict = Decide(e, k);
    // The name's store ends at 255 characters; more are refused like others.
    if (verdict == Verdict::Accept && !e.first_key && e.length >= kNameCapacity)
      verdict = Verdict::Refuse;
    // Skips the clearing of first_key, so the next accepted character still replaces the old name.
    if (verdict == Verdict::Ignore) continue;
    if (verdict == Verdict::Accept) Append(e, k);
    // Must follow Append, which reads the flag to decide whether to replace the name.
    e.first_key = false;
    // Backspace, Enter and Esc are refused as characters and get their effect here. Backspace as
    // the first key therefore shortens the old name, and later characters extend what is left.
    if (k == kBackspace) DeleteLast(e);
    if (k == kEnter || k == kEsc) break;
  }
  // Runs after Esc too. Keys edit CurrentFileName in place, so the changes stay whichever key ends
  // the entry.
  MarkReservedName(q);
  DrawFileName(q, q.files.CurrentFileName);
  return k == kEnter;
}

}  // namespace qx
