// SPDX-License-Identifier: MIT
// The graphics library over the two EGA pages: mode, pages, palette, split
// line, latch copies, the shown frame, and the line and bar primitives.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/machine/gfx_raster.h"
#include "platform/machine/machine.h"

namespace qx {

namespace {

constexpr uint8_t kStandardEgaPalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};
constexpr int kLastVisibleLine = kScreenHeight - 1;

}  // namespace

void Machine::init_graph() {
  graphics_ = true;
  std::memset(pages_, 0, sizeof pages_);
  active_page_ = 0;
  visual_page_ = 0;
  split_line_ = kLastVisibleLine;
  std::memcpy(palette_, kStandardEgaPalette, sizeof palette_);
  colour_ = 15;
  fill_pattern_ = 1;
  fill_colour_ = 15;
  view_changed_ = true;
}

void Machine::close_graph() {
  graphics_ = false;
  view_changed_ = true;
}

void Machine::set_active_page(int page) { active_page_ = page & 1; }

void Machine::set_visual_page(int page) {
  if (visual_page_ == (page & 1)) return;
  visual_page_ = page & 1;
  view_changed_ = true;
}

void Machine::set_fill_style(int pattern, uint8_t colour) {
  // An unknown pattern leaves the style as it was, as the library refuses it.
  if (pattern < 0 || pattern >= gfx::kFillPatternCount) return;
  fill_pattern_ = pattern;
  fill_colour_ = colour & 15;
}

void Machine::bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kLastVisibleLine);
  if (x1 > x2 || y1 > y2) return;
  uint8_t* page = pages_[active_page_];
  const uint8_t* pattern = gfx::kFillPatterns[fill_pattern_];
  for (int y = y1; y <= y2; ++y)
    gfx::FillSpan(page + y * kScreenWidth, x1, x2, pattern[y & 7], fill_colour_);
  touch_rows(active_page_, y1, y2);
}

void Machine::rectangle(int x1, int y1, int x2, int y2) {
  line(x1, y1, x2, y1);
  line(x2, y1, x2, y2);
  line(x2, y2, x1, y2);
  line(x1, y2, x1, y1);
}

// Bresenham's line as a closed form: the minor coordinate of step i along the
// major axis is the exact one rounded half up. Steps are clipped to the screen
// along the major axis first, so a line far outside costs nothing.
void Machine::line(int x1, int y1, int x2, int y2) {
  uint8_t* page = pages_[active_page_];
  const uint8_t colour = colour_;
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  const int64_t steps = x_major ? adx : ady;
  const int64_t start = x_major ? x1 : y1;
  const int major_sign = x_major ? sx : sy;
  const int64_t major_limit = (x_major ? kScreenWidth : kScreenHeight) - 1;
  // Steps i with 0 <= start + major_sign * i <= major_limit.
  int64_t first = 0, last = steps;
  if (major_sign > 0) {
    first = std::max<int64_t>(first, -start);
    last = std::min<int64_t>(last, major_limit - start);
  } else {
    first = std::max<int64_t>(first, start - major_limit);
    last = std::min<int64_t>(last, start);
  }
  const int64_t minor_delta = x_major ? ady : adx;
  // Lines longer than 2^30 (coordinates far outside) need 128-bit products.
  const bool huge = steps > (int64_t(1) << 30);
  for (int64_t i = first; i <= last; ++i) {
    int64_t minor_step = 0;
    if (minor_delta == 0)
      minor_step = 0;
    else if (!huge)
      minor_step = (2 * i * minor_delta + steps) / (2 * steps);
    else
      minor_step = int64_t((__int128(2) * i * minor_delta + steps) / (__int128(2) * steps));
    int64_t x, y;
    if (x_major) {
      x = x1 + sx * i;
      y = y1 + sy * minor_step;
    } else {
      y = y1 + sy * i;
      x = x1 + sx * minor_step;
    }
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
      page[y * kScreenWidth + x] = colour;
  }
  touch_rows(active_page_, std::min(y1, y2), std::max(y1, y2));
}

void Machine::put_pixel(int x, int y, uint8_t colour) {
  if (!gfx::OnScreen(x, y)) return;
  pages_[active_page_][y * kScreenWidth + x] = colour & 15;
  touch_rows(active_page_, y, y);
}

uint8_t Machine::get_pixel(int x, int y) const {
  if (!gfx::OnScreen(x, y)) return 0;
  return pages_[active_page_][y * kScreenWidth + x];
}

void Machine::set_palette_register(int reg, uint8_t value) { palette_[reg & 15] = value & 63; }

void Machine::set_line_compare(uint16_t line) {
  if (split_line_ == line) return;
  split_line_ = line;
  view_changed_ = true;
}

void Machine::latch_copy(int from_page, int to_page, int32_t address, int32_t count) {
  const int64_t first = std::max<int64_t>(address, 0);
  const int64_t end = std::min<int64_t>(int64_t(address) + count, kPageBytes);
  if (first >= end || (from_page & 1) == (to_page & 1)) return;
  std::memcpy(pages_[to_page & 1] + first * 8, pages_[from_page & 1] + first * 8,
              size_t(end - first) * 8);
  touch_rows(to_page, int(first * 8 / kScreenWidth), int((end * 8 - 1) / kScreenWidth));
}

void Machine::compose_frame(uint8_t* out) const {
  constexpr size_t kFrame = size_t(kScreenWidth) * kScreenHeight;
  if (!graphics_) {
    std::memset(out, 0, kFrame);
    return;
  }
  Band bands[2];
  shown_bands(bands);
  for (const Band& b : bands)
    std::memcpy(out + size_t(b.line) * kScreenWidth, pages_[b.page],
                size_t(b.count) * kScreenWidth);
}

// Lines 0..split from the visual page. At the split line the CRT controller
// restarts at address 0, so the lines below show page 0 from its first line.
void Machine::shown_bands(Band out[2]) const {
  const int split = std::min<int>(split_line_, kLastVisibleLine);
  out[0] = {visual_page_, 0, split + 1};
  out[1] = {0, split + 1, kLastVisibleLine - split};
}

}  // namespace qx
