// SPDX-License-Identifier: MIT
// The start-up sequence: speed defaults, graphics, the title, the working
// screen built on the hidden page 0, the palette from the help file and the
// slide-in of the finished screen.
#include "screen/startup.h"

#include <cstring>

#include "core/file_names.h"
#include "core/keys.h"
#include "core/program_end.h"
#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/display_layer.h"
#include "screen/font_writer.h"
#include "screen/images.h"
#include "screen/messages.h"
#include "screen/panels.h"
#include "screen/score_view.h"
#include "screen/screen_state.h"
#include "screen/solid_fill.h"
#include "screen/title_picture.h"
#include "sound/mixer.h"
#include "sound/pitch.h"
#include "sound/sound_state.h"

namespace qx {

// Intensities 0..3 of blue, green and red for each colour index.
const uint8_t DefaultPalette[16][3] = {
    {0, 0, 0}, {2, 0, 0}, {1, 3, 1}, {1, 2, 2}, {1, 2, 2}, {2, 2, 2}, {3, 3, 1}, {2, 3, 2},
    {0, 0, 2}, {0, 3, 2}, {1, 2, 1}, {2, 2, 2}, {0, 2, 3}, {3, 3, 3}, {2, 3, 3}, {3, 3, 3},
};

// One octave of the keyboard drawing, one entry per pixel column: 0 a key
// separator, 1 a white-key column, 2 a black key's edge, 3 a black key's inside.
const uint8_t KeyPattern[98] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3,  //
    0, 3, 3, 3, 2, 1, 1, 1, 1, 1, 2, 3, 3, 3,  //
    0, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3,  //
    0, 3, 3, 3, 2, 1, 1, 1, 1, 1, 2, 3, 3, 3,  //
    0, 3, 3, 3, 2, 1, 1, 1, 1, 1, 2, 3, 3, 3,  //
    0, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
};

namespace {

void FilledBox(Quavex& q, int x1, int y1, int x2, int y2, uint8_t fill, uint8_t outline) {
  FillBar(q, x1, y1, x2, y2, fill);
  q.m.set_color(outline);
  q.m.rectangle(x1, y1, x2, y2);
}

void VerticalLine(Quavex& q, int x, int y_bottom, int y_top, uint8_t colour) {
  q.m.set_color(colour);
  q.m.line(x, y_bottom, x, y_top);
}

void DrawTitle(Quavex& q) {
  FilledBox(q, 226, 121, 414, 188, 1, 14);
  WriteText(q, 34, 131, "Quavex", 12, 1);
  WriteText(q, 36, 144, "Version 1.0", 12, 1);
  WriteText(q, 31, 157, "Music for the speaker", 12, 1);
  WriteText(q, 34, 170, "(c) Quavex team", 12, 1);
  // The box is seen while it is drawn; the picture appears all at once.
  q.m.set_visual_page(0);
  q.m.set_active_page(1);
  DrawTitlePicture(q);
  q.m.set_visual_page(1);
  // The prompt waits for nothing: the curtain wipes it later.
  q.screen.TextPage = 1;
  WriteText(q, 56, 340, msg::kPressAnyKey, 14, 0);
  q.screen.TextPage = 0;
  q.m.set_active_page(0);
  FillBar(q, 0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
  FillBar(q, 226, 121, 414, 188, 0);
}

void DrawStaves(Quavex& q) {
  q.m.set_color(5);
  for (int i = 0; i < 5; ++i) {
    q.m.line(0, 82 + 8 * i, 640, 82 + 8 * i);
    q.m.line(0, 142 + 8 * i, 640, 142 + 8 * i);
  }
  q.m.put_image(0, 77, TrebleClefImage, PutMode::Or);
  q.m.put_image(0, 142, BassClefImage, PutMode::Or);
}

void DrawStatusPanel(Quavex& q) {
  FillBar(q, 0, 7, 639, 38, 8);
  q.m.set_color(15);
  WriteText(q, 3, 10, "Current voice: ", 6, 8);
  for (int i = 1; i <= kVoices; ++i) q.m.rectangle(20 * i, 20, 20 * i + 15, 35);
  WriteText(q, 69, 212, "Duration:", 14, 0);
  q.m.rectangle(617, 229, 633, 343);
  q.m.out_text_xy(580, 325, "1/16");
  q.m.out_text_xy(580, 305, "1/8");
  q.m.out_text_xy(580, 285, "1/4");
  q.m.out_text_xy(580, 265, "1/2");
  q.m.out_text_xy(580, 245, "1");
  FillBar(q, 141, 11, 210, 34, 1);
  q.m.rectangle(140, 10, 211, 35);
  q.m.out_text_xy(151, 18, "NoName");
  FillBar(q, 221, 21, 307, 34, 1);
  q.m.rectangle(220, 20, 308, 35);
  WriteText(q, 32, 10, "Tempo", 6, 8);
  FillBar(q, 318, 11, 407, 34, 1);
  q.m.rectangle(317, 10, 407, 35);
  WriteText(q, 41, 19, " Pitch ", 6, 1);
  WriteText(q, 49, 19, "16", 14, 1);
  FillBar(q, 416, 11, 492, 34, 1);
  q.m.rectangle(415, 10, 493, 35);
  WriteText(q, 54, 12, "Editing", 6, 1);
  WriteText(q, 54, 22, msg::kAccordWord, 14, 1);
  FilledBox(q, 500, 10, 570, 22, 1, 15);
  WriteText(q, 64, 12, "block ", 6, 1);
  WriteText(q, 70, 12, "01", 14, 1);
  WriteText(q, 63, 28, " F9", 6, 8);
  WriteText(q, 66, 28, " - HELP  ", 6, 8);
}

void DrawKeyboardPanel(Quavex& q) {
  FillBar(q, 0, 240, 560, 339, 8);
  for (int x = 547; x >= 2; --x) {
    const uint8_t kind = KeyPattern[(x + 41) % 98];
    if (kind == 0) {
      VerticalLine(q, x, 329, 247, 0);
      continue;
    }
    q.m.put_pixel(x, 330, 0);
    // White from the bottom up to the black key's lower end, if any.
    const int white_top = kind == 1 ? 247 : kind == 2 ? 287 : 288;
    VerticalLine(q, x, 329, white_top, 15);
    if (kind != 1) VerticalLine(q, x, white_top - 1, 247, 0);
  }
  q.m.set_color(0);
  q.m.line(1, 246, 547, 246);
  q.m.line(1, 246, 1, 329);
}

// The palette header of the help file replaces the built-in palette; a
// missing file is no error, a short or failing one is.
void LoadPalette(Quavex& q) {
  const int handle = q.m.open_file(FileArea::Data, kHelpFileName);
  if (handle < 0) return;
  uint8_t header[sizeof q.screen.WorkingPalette];
  const long got = q.m.read_file(handle, header, sizeof header);
  q.m.close_file(handle);
  if (got != long(sizeof header))
    FailProgram(q, "input/output error reading the palette of qvx.hlp");
  std::memcpy(q.screen.WorkingPalette, header, sizeof header);
}

}  // namespace

uint8_t EgaColour(const Quavex& q, int index) {
  static constexpr uint8_t kWeights[3] = {1, 2, 4};  // blue, green, red
  uint8_t value = 0;
  for (int c = 0; c < 3; ++c) {
    const uint8_t level = q.screen.WorkingPalette[index & 15][c];
    // At most 7 + 56: the six bits of a palette register.
    if (level > 1) value = uint8_t(value + kWeights[c]);
    if (level & 1) value = uint8_t(value + 8 * kWeights[c]);
  }
  return value;
}

void SetPaletteRegister(Quavex& q, int reg, int index) {
  q.m.set_palette_register(reg, EgaColour(q, index));
}

void Startup(Quavex& q) {
  ChooseSpeedDefaults(q);
  q.screen.VgaDetected = q.m.detect_vga();
  InstallKeyboardHook(q);
  q.m.init_graph();
  q.m.set_active_page(0);
  q.m.set_visual_page(0);
  q.m.get_image(0, 1, 23, 11, q.screen.Cursor.save_under);
  q.screen.TextPage = 0;

  // With Alt held there is no title, and page 1, on which nothing has been
  // drawn, is shown instead: the working screen is built unseen on page 0
  // and slides in over the blank page, in its own palette. (Left on page 0,
  // it would be seen built in the standard palette, then slide in over a
  // copy of itself.)
  bool curtain = true;
  if (q.KeyDownTable[scan::kAlt] != 0) {
    curtain = false;
    q.m.set_visual_page(1);
  } else {
    DrawTitle(q);
  }

  DrawStaves(q);
  PlaceCursor(q, kCursorStartX, int16_t(StaffY(kStartPitchCursor)));
  ClearScore(q.score);
  PrepareWorkIncrementTable(q);
  std::memcpy(q.screen.WorkingPalette, DefaultPalette, sizeof q.screen.WorkingPalette);
  std::memset(q.screen.ShownKeyMarks, 0, sizeof q.screen.ShownKeyMarks);
  DrawStatusPanel(q);
  ShowMessage(q, msg::kHelpLine, 2, 1);
  DrawKeyboardPanel(q);
  DrawTempoBar(q);
  DrawOverviewMap(q);
  q.m.set_fill_style(kSolidFillPattern, 0);

  q.m.pause_ms(1000);
  q.m.set_active_page(1);
  if (curtain) {
    for (int y = 0; y < kScreenHeight; ++y) {
      q.m.bar(0, y, kScreenWidth - 1, y);
      q.m.pause_ms(3);
    }
  }

  LoadPalette(q);
  for (int i = 0; i < 16; ++i) SetPaletteRegister(q, i, i);

  for (int i = 87; i >= 0; --i) SetSplitLine(q, uint16_t(4 * i));
  q.m.set_visual_page(0);
  CopyPage(q, false);
  SetSplitLine(q, kNoSplit);
  q.m.set_active_page(1);
  q.m.set_visual_page(1);
  q.screen.TextPage = 1;
}

}  // namespace qx
