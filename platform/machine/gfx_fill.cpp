// SPDX-License-Identifier: MIT
// Area fills of the graphics library: the filled polygon and the flood fill.
#include <algorithm>
#include <cstdint>

#include "platform/audio/floor_div.h"
#include "platform/machine/gfx_raster.h"
#include "platform/machine/machine.h"

namespace qx {

namespace {

// More vertices than any picture of the program needs; the rest are ignored.
constexpr int kMaxPolygonPoints = 256;

// Pixels of one flood fill already taken (so that a patterned fill, whose
// pixels may keep or take any colour, is never visited twice).
class FillMarks {
 public:
  bool test(int x, int y) const {
    const int i = y * kScreenWidth + x;
    return (bits_[i >> 6] >> (i & 63)) & 1;
  }
  void set(int x, int y) {
    const int i = y * kScreenWidth + x;
    bits_[i >> 6] |= uint64_t(1) << (i & 63);
  }

 private:
  uint64_t bits_[(kScreenWidth * kScreenHeight + 63) / 64] = {};
};

// A fixed stack of span seeds. When it is full a seed is dropped and noted;
// the fill then finds the lost areas again by a sweep over the marks.
class SeedStack {
 public:
  bool push(int x, int y) {
    if (count_ == kCapacity) {
      dropped_ = true;
      return false;
    }
    seeds_[count_++] = {int16_t(x), int16_t(y)};
    return true;
  }
  bool pop(Point& seed) {
    if (count_ == 0) return false;
    seed = seeds_[--count_];
    return true;
  }
  bool full() const { return count_ == kCapacity; }
  // Whether a seed was dropped since the last call.
  bool take_dropped() {
    const bool dropped = dropped_;
    dropped_ = false;
    return dropped;
  }

 private:
  static constexpr int kCapacity = 4096;
  Point seeds_[kCapacity];
  int count_ = 0;
  bool dropped_ = false;
};

class FloodFill {
 public:
  FloodFill(uint8_t* page, uint8_t border, const uint8_t* pattern, uint8_t colour)
      : page_(page), border_(border), pattern_(pattern), colour_(colour) {}

  void run(int x, int y) {
    seeds_.push(x, y);
    for (;;) {
      drain();
      if (!seeds_.take_dropped() || !sweep_for_lost_seeds()) return;
    }
  }
  // The rows filled (first > last when none).
  int top() const { return top_; }
  int bottom() const { return bottom_; }

 private:
  bool open(int x, int y) const {
    return !marks_.test(x, y) && page_[y * kScreenWidth + x] != border_;
  }

  void drain() {
    Point seed;
    while (seeds_.pop(seed)) {
      const int y = seed.y;
      if (!open(seed.x, y)) continue;
      int left = seed.x, right = seed.x;
      while (left > 0 && open(left - 1, y)) --left;
      while (right < kScreenWidth - 1 && open(right + 1, y)) ++right;
      top_ = std::min(top_, y);
      bottom_ = std::max(bottom_, y);
      uint8_t* row = page_ + y * kScreenWidth;
      for (int x = left; x <= right; ++x) {
        marks_.set(x, y);
        row[x] = gfx::PatternColour(pattern_[y & 7], x, colour_);
      }
      if (y > 0) push_runs(left, right, y - 1);
      if (y < kScreenHeight - 1) push_runs(left, right, y + 1);
    }
  }

  // One seed for each run of open pixels of row y within left..right.
  void push_runs(int left, int right, int y) {
    for (int x = left; x <= right; ++x)
      if (open(x, y) && (x == left || !open(x - 1, y))) seeds_.push(x, y);
  }

  // Seeds every open pixel next to a filled one, until the stack is full.
  // Returns whether it found any.
  bool sweep_for_lost_seeds() {
    bool found = false;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (!open(x, y)) continue;
        const bool next_to_fill =
            (x > 0 && marks_.test(x - 1, y)) || (x < kScreenWidth - 1 && marks_.test(x + 1, y)) ||
            (y > 0 && marks_.test(x, y - 1)) || (y < kScreenHeight - 1 && marks_.test(x, y + 1));
        if (!next_to_fill) continue;
        found = true;
        if (!seeds_.push(x, y)) return true;
      }
    }
    return found;
  }

  uint8_t* page_;
  uint8_t border_;
  const uint8_t* pattern_;
  uint8_t colour_;
  FillMarks marks_;
  SeedStack seeds_;
  int top_ = kScreenHeight;
  int bottom_ = -1;
};

}  // namespace

void Machine::flood_fill(int x, int y, uint8_t border) {
  if (!gfx::OnScreen(x, y)) return;
  uint8_t* page = pages_[active_page_];
  border &= 15;
  if (page[y * kScreenWidth + x] == border) return;
  FloodFill fill(page, border, gfx::kFillPatterns[fill_pattern_], fill_colour_);
  fill.run(x, y);
  touch_rows(active_page_, fill.top(), fill.bottom());
}

// Even-odd scanline fill: on each row the edges crossing it (each edge taken
// from its upper end, inclusive, to its lower end, exclusive) pair up into
// spans. The outline in the drawing colour closes the shape afterwards.
void Machine::fill_poly(int count, const Point* points) {
  if (points == nullptr || count <= 0) return;
  const int n = std::min(count, kMaxPolygonPoints);
  if (n >= 3) {
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < n; ++i) {
      top = std::min<int>(top, points[i].y);
      bottom = std::max<int>(bottom, points[i].y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, kScreenHeight - 1);
    uint8_t* page = pages_[active_page_];
    const uint8_t* pattern = gfx::kFillPatterns[fill_pattern_];
    int crossings[kMaxPolygonPoints];
    for (int y = top; y <= bottom; ++y) {
      int found = 0;
      for (int i = 0; i < n; ++i) {
        const Point a = points[i], b = points[(i + 1) % n];
        if (a.y == b.y) continue;
        const Point& upper = a.y < b.y ? a : b;
        const Point& lower = a.y < b.y ? b : a;
        if (y < upper.y || y >= lower.y) continue;
        // x at row y, rounded to the nearest pixel.
        const int64_t num = int64_t(y - upper.y) * (lower.x - upper.x);
        const int64_t den = int64_t(lower.y) - upper.y;
        crossings[found++] = int(upper.x + FloorDiv(2 * num + den, 2 * den));
      }
      std::sort(crossings, crossings + found);
      uint8_t* row = page + y * kScreenWidth;
      for (int i = 0; i + 1 < found; i += 2) {
        const int x1 = std::max(crossings[i], 0);
        const int x2 = std::min(crossings[i + 1], kScreenWidth - 1);
        if (x1 <= x2) gfx::FillSpan(row, x1, x2, pattern[y & 7], fill_colour_);
      }
    }
    touch_rows(active_page_, top, bottom);
  }
  for (int i = 0; i < n; ++i) {
    const Point a = points[i], b = points[(i + 1) % n];
    line(a.x, a.y, b.x, b.y);
  }
}

}  // namespace qx
