// SPDX-License-Identifier: MIT
// Scales the 640 x 350 picture into a window at 4:3 (the shape of the monitor
// the 350-line mode filled), letterboxed, with every source pixel of a row
// as wide as every other and every row as high (area coverage: each source
// pixel covers exactly its share of the window; only the one window pixel
// that straddles the border of two source pixels mixes their colours, in
// proportion). Nearest-neighbour scaling would make some columns one
// window pixel wider than others wherever the factor is not whole, which
// shows as uneven strokes in the letters. The video's scaler blends
// otherwise, on purpose (whole factor first, then the fraction bilinear):
// each is held to its own reference, so the two are not one.
//
// Plain data in fixed arrays, no allocation; knows nothing of SDL.
#pragma once

#include <cstdint>

#include "platform/machine/graphics_types.h"

namespace qx {

class WindowScaler {
 public:
  static constexpr int kMaxSide = 8192;  // larger windows are drawn in this much of them

  // The window's size; the picture's place in it follows.
  void fit(int window_w, int window_h);
  int x0() const { return x0_; }
  int y0() const { return y0_; }
  int width() const { return w_; }

  // Window rows [first, end) that show something of source row `row`.
  int first_row_of(int row) const { return row_first_[row]; }
  int end_row_of(int row) const { return row_end_[row]; }

  // Draws window rows [first, end) of the picture (0 is the picture's top,
  // not the window's) into `pixels` (the window's, `pitch` 32-bit words a
  // row), from 640 x 350 colour indices through `colours` (16 words in the
  // window's pixel format, one byte a channel).
  void draw_rows(const uint8_t* indices, const uint32_t* colours, uint32_t* pixels, int pitch,
                 int first, int end);

 private:
  // One axis: each window pixel is source pixel `from` blended with the next
  // by `weight` 0..256 of its area.
  struct Tap {
    int16_t from;
    int16_t weight;
  };
  static void fit_axis(int source, int target, Tap* taps);
  void scale_row(const uint8_t* source_row, const uint32_t* colours, uint32_t* out) const;

  int x0_ = 0, y0_ = 0, w_ = 1, h_ = 1;
  Tap columns_[kMaxSide] = {};
  Tap rows_[kMaxSide] = {};
  int16_t row_first_[kScreenHeight] = {};
  int16_t row_end_[kScreenHeight] = {};
  uint32_t lines_[2][kMaxSide] = {};  // source rows scaled across, while drawing
};

}  // namespace qx
