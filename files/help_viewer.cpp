// SPDX-License-Identifier: MIT
// The help viewer: a page of the help file slides up from the bottom of the
// screen on the work page, shown below the split line, and waits for a key.
#include "files/help_viewer.h"

#include "core/file_names.h"
#include "core/quavex.h"
#include "files/help_file.h"
#include "platform/machine/graphics_types.h"
#include "screen/display_layer.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/screen_state.h"
#include "screen/solid_fill.h"
#include "screen/startup.h"
#include "sound/cues.h"

namespace qx {
namespace {

constexpr int kWaitPasses = 3000;
constexpr uint8_t kPanelColour = 1;

struct OpenFile {
  Machine& m;
  int handle;
};

long ReadOpenFile(void* context, void* buffer, size_t bytes) {
  auto* file = static_cast<OpenFile*>(context);
  return file->m.read_file(file->handle, buffer, bytes);
}

struct Panel {
  Quavex& q;
  int& y;
};

void WriteLine(void* context, const uint8_t* text, int length) {
  auto* panel = static_cast<Panel*>(context);
  WriteText(panel->q, 1, panel->y, text, size_t(length), 14, 1);
  panel->y += 10;
}

// Writes page n from line position y on; the lines shown, or -1 when the
// file cannot be opened or read or has fewer than n markers.
int WritePage(Quavex& q, int n, int& y) {
  OpenFile file{q.m, q.m.open_file(FileArea::Data, kHelpFileName)};
  if (file.handle < 0) return -1;
  Panel panel{q, y};
  const int shown = ReadHelpPage(ReadOpenFile, &file, n, WriteLine, &panel);
  q.m.close_file(file.handle);
  return shown;
}

}  // namespace

void HelpViewer(Quavex& q) {
  static_assert(SavedImage::kCapacity >= kScreenWidth * 9);
  SavedImage strip;
  q.m.set_active_page(1);
  q.m.get_image(0, 1, kScreenWidth - 1, 9, strip);
  FillBar(q, 0, 1, kScreenWidth - 1, 8, kPanelColour);
  WriteText(q, 1, 1, msg::kJustASecond, 10, 1);
  CueTone(q, 1000);

  int y = 10;
  q.m.set_active_page(0);
  SetSplitLine(q, kNoSplit);
  FillBar(q, 0, 0, kScreenWidth - 1, kScreenHeight - 1, kPanelColour);
  q.screen.TextPage = 0;
  StopTone(q);
  const int page = q.HelpContext + (q.hands_on ? kHandsOnHelpPageOffset : 0);
  int lines = WritePage(q, page, y);
  if (lines < 0) {
    // A read error may have left part of a page: the error line stands alone.
    FillBar(q, 0, 0, kScreenWidth - 1, kScreenHeight - 1, kPanelColour);
    WriteText(q, 16, 10, msg::kHelpError, 14, 1);
    y = 20;
    lines = 0;
  }
  q.events.help_page(page, lines);

  const int steps = (y + 10) / 4;
  for (int i = 1; i <= steps; ++i) SetSplitLine(q, uint16_t(351 - 4 * i));
  WriteText(q, 58, 1, msg::kPressAnyKey, 3, 1);

  uint8_t kept[3];
  for (int c = 0; c < 3; ++c) kept[c] = q.screen.WorkingPalette[3][c];
  int blink = 11;
  q.m.set_active_page(1);
  q.m.put_image(0, 1, strip, PutMode::Copy);

  q.help_shown = true;
  for (int pass = 0; pass < kWaitPasses; ++pass) {
    ++blink;
    q.m.pause_ms(5);
    // A close of the window that asks first (hands-on) is answered at the
    // next key read: the page gives way to it at once, not after 15 s.
    if (q.m.key_waiting() || q.m.close_asked()) break;
    if (blink % 40 == 0 || blink % 40 == 10)
      for (uint8_t& component : q.screen.WorkingPalette[3]) component ^= 1;
    SetPaletteRegister(q, 3, 3);
  }
  q.help_shown = false;
  while (q.m.key_waiting()) q.m.read_key();
  for (int c = 0; c < 3; ++c) q.screen.WorkingPalette[3][c] = kept[c];
  SetPaletteRegister(q, 3, 3);

  for (int i = steps; i >= 1; --i) SetSplitLine(q, uint16_t(351 - 4 * i));
  SetSplitLine(q, kNoSplit);
  q.m.set_active_page(1);
  q.screen.TextPage = 1;
}

}  // namespace qx
