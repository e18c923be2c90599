// SPDX-License-Identifier: MIT
#include "platform/sdl/window_scaler.h"

#include <cstring>

namespace qx {

namespace {

// a and b mixed byte by byte, b by weight/256.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  constexpr uint32_t kLanes = 0x00FF00FF;
  const uint32_t keep = 256 - weight;
  const uint32_t low = (((a & kLanes) * keep + (b & kLanes) * weight) >> 8) & kLanes;
  const uint32_t high = (((a >> 8) & kLanes) * keep + ((b >> 8) & kLanes) * weight) & ~kLanes;
  return low | high;
}

}  // namespace

void WindowScaler::fit_axis(int source, int target, Tap* taps) {
  for (int x = 0; x < target; ++x) {
    Tap& tap = taps[x];
    if (target < source) {
      // Smaller than the picture: each window pixel shows the source pixel
      // under its middle.
      tap = {int16_t((2 * x + 1) * source / (2 * target)), 0};
      continue;
    }
    // Source pixel i covers [i, i + 1) * target / source of the window.
    const int64_t from = int64_t(x) * source / target;
    const int64_t border = (from + 1) * target;  // times source: where `from` ends
    const int64_t right = int64_t(x + 1) * source;
    int weight = 0;
    if (border < right) weight = int((256 * (right - border) + source / 2) / source);
    tap = {int16_t(from), int16_t(weight)};
  }
}

void WindowScaler::fit(int window_w, int window_h) {
  window_w = window_w < kMaxSide ? window_w : kMaxSide;
  window_h = window_h < kMaxSide ? window_h : kMaxSide;
  w_ = window_w;
  h_ = window_w * kAspectHeight / kAspectWidth;
  if (h_ > window_h) h_ = window_h, w_ = window_h * kAspectWidth / kAspectHeight;
  if (w_ < 1) w_ = 1;
  if (h_ < 1) h_ = 1;
  x0_ = (window_w - w_) / 2;
  y0_ = (window_h - h_) / 2;
  fit_axis(kScreenWidth, w_, columns_);
  fit_axis(kScreenHeight, h_, rows_);
  for (int row = 0; row < kScreenHeight; ++row) row_first_[row] = row_end_[row] = 0;
  for (int y = h_ - 1; y >= 0; --y) {
    const Tap& tap = rows_[y];
    row_first_[tap.from] = int16_t(y);
    if (tap.weight > 0) row_first_[tap.from + 1] = int16_t(y);
  }
  for (int y = 0; y < h_; ++y) {
    const Tap& tap = rows_[y];
    row_end_[tap.from] = int16_t(y + 1);
    if (tap.weight > 0) row_end_[tap.from + 1] = int16_t(y + 1);
  }
}

void WindowScaler::scale_row(const uint8_t* source_row, const uint32_t* colours,
                             uint32_t* out) const {
  for (int x = 0; x < w_; ++x) {
    const Tap& tap = columns_[x];
    const uint32_t a = colours[source_row[tap.from] & 15];
    out[x] = tap.weight == 0
                 ? a
                 : Blend(a, colours[source_row[tap.from + 1] & 15], uint32_t(tap.weight));
  }
}

void WindowScaler::draw_rows(const uint8_t* indices, const uint32_t* colours, uint32_t* pixels,
                             int pitch, int first, int end) {
  // Two source rows scaled across are kept, the ones the last window row
  // used: window rows go down, and consecutive ones mostly share them.
  int line_source[2] = {-1, -1};
  auto line = [&](int row) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (line_source[i] == row) return lines_[i];
    const int slot = line_source[0] < line_source[1] ? 0 : 1;  // the one further up
    scale_row(indices + row * kScreenWidth, colours, lines_[slot]);
    line_source[slot] = row;
    return lines_[slot];
  };
  for (int y = first < 0 ? 0 : first; y < end && y < h_; ++y) {
    const Tap& tap = rows_[y];
    uint32_t* out = pixels + (y0_ + y) * pitch + x0_;
    const uint32_t* upper = line(tap.from);
    if (tap.weight == 0) {
      std::memcpy(out, upper, size_t(w_) * sizeof *out);
      continue;
    }
    const uint32_t* lower = line(tap.from + 1);
    for (int x = 0; x < w_; ++x) out[x] = Blend(upper[x], lower[x], uint32_t(tap.weight));
  }
}

}  // namespace qx
