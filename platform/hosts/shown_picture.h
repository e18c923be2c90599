// SPDX-License-Identifier: MIT
// The pictures of a host that draws only what changed (the window, the page):
// the last one the machine presented and the one on the screen, by the rows
// the machine says changed (or, for a picture given whole, compared row by
// row) and by the palette registers the picture uses.
#pragma once

#include <cstdint>

#include "platform/machine/graphics_types.h"

namespace qx {

class ShownPicture {
 public:
  // What one update of the screen is to draw.
  struct Update {
    // Everything afresh: the first picture, or the host asked (a window
    // exposed or resized).
    bool whole = false;
    // Something to be seen changed: a row, or a palette register in use.
    bool looks_new = false;
    bool rows[kScreenHeight] = {};  // the rows to draw
    int first = 0, end = 0;         // rows [first, end) hold all of them
  };

  // The picture shown from now on (Host::present): 640 x 350 indices and the
  // 16 palette registers as EGA values.
  void give(const uint8_t* indices, const uint8_t* palette16);
  // The same from the machine (Host::present_rows): the rows that differ
  // from the picture it gave before, and `indices` kept as they are until it
  // gives the next, so nothing is copied or compared.
  void give_rows(const uint8_t* indices, const uint8_t* palette16, const bool* rows_changed);
  // The whole picture is to be drawn again at the next update.
  void redraw_all() { whole_ = true; }
  // Whether an update has anything to do.
  bool due() const { return given_ || whole_; }
  // Takes the picture given last as the one on the screen and says what of
  // it to draw: the rows that changed, every row when a changed palette
  // register shows in the picture or the whole is asked for.
  void update(Update& out);

  // The picture as given last (after update, the one on the screen).
  const uint8_t* indices() const { return source_ ? source_ : indices_; }
  const uint8_t* palette() const { return palette_; }

 private:
  bool palette_change_shows() const;

  bool given_ = false;
  const uint8_t* source_ = nullptr;   // the machine's picture, given by rows
  bool pending_[kScreenHeight] = {};  // its rows changed since the last update
  bool whole_ = false;
  bool shown_any_ = false;
  uint8_t indices_[kScreenWidth * kScreenHeight] = {};
  uint8_t palette_[16] = {};
  uint8_t shown_[kScreenWidth * kScreenHeight] = {};
  uint8_t shown_palette_[16] = {};
};

}  // namespace qx
