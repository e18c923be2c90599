// SPDX-License-Identifier: MIT
// The screen's section of the program's state: the adapter, the text
// writer's page, the working palette, the cursor sprite and the key markers.
#pragma once

#include <cstdint>

#include "platform/machine/graphics_types.h"

namespace qx {

// The cursor's place before the first move: column 1 (AccordX(1)).
inline constexpr int16_t kCursorStartX = 46;

enum class Facing : uint8_t { Right, Left };

struct CursorSprite {
  int16_t x = kCursorStartX;
  int16_t y = 0;
  Facing facing = Facing::Right;
  SavedImage save_under;
};

struct ScreenState {
  bool VgaDetected = false;
  int TextPage = 0;
  uint8_t WorkingPalette[16][3] = {};
  CursorSprite Cursor;
  uint8_t ShownKeyMarks[7] = {};  // [1..5] Voices, [6] pitch cursor
};

}  // namespace qx
