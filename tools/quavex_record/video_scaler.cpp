// SPDX-License-Identifier: MIT
#include "tools/quavex_record/video_scaler.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/machine/graphics_types.h"

namespace qx {
namespace {

constexpr uint8_t kBlack = 16;      // limited-range luma of black
constexpr uint8_t kNoColour = 128;  // chroma of grey
constexpr int kWeightOne = 256;     // blending weights are in 1/256

int EvenDown(int value) { return value & ~1; }

}  // namespace

// Whole-factor enlargement first, then a bilinear step over the enlarged
// pixels: an output pixel's centre, in enlarged pixels, lies between two of
// them; when both come from the same source pixel the result is that pixel.
std::vector<VideoScaler::Tap> VideoScaler::SharpBilinearTaps(int source, int target) {
  const int factor = target >= source ? target / source : 1;
  const int64_t enlarged = int64_t(source) * factor;
  std::vector<Tap> taps(static_cast<size_t>(target));
  for (int u = 0; u < target; ++u) {
    // Centre of u in enlarged pixels, minus half a pixel: (2u + 1) E / 2T - 1/2.
    const int64_t numerator = (2 * int64_t(u) + 1) * enlarged - target;
    const int64_t denominator = 2 * int64_t(target);
    int64_t first = numerator < 0 ? 0 : numerator / denominator;
    int64_t weight =
        numerator < 0 ? 0 : ((numerator % denominator) * kWeightOne + target) / denominator;
    if (first >= enlarged - 1) first = enlarged - 1, weight = 0;
    Tap& tap = taps[size_t(u)];
    tap.first = int16_t(first / factor);
    tap.second = int16_t((first + (weight ? 1 : 0)) / factor);
    tap.weight = tap.first == tap.second ? int16_t(0) : int16_t(weight);
  }
  return taps;
}

VideoScaler::VideoScaler(VideoSize size, YuvMatrix matrix) : size_(size), matrix_(matrix) {
  if (int64_t(size.width) * kAspectHeight >= int64_t(size.height) * kAspectWidth) {
    area_h_ = EvenDown(size.height);
    area_w_ = EvenDown(size.height * kAspectWidth / kAspectHeight);
  } else {
    area_w_ = EvenDown(size.width);
    area_h_ = EvenDown(size.width * kAspectHeight / kAspectWidth);
  }
  area_x_ = EvenDown((size.width - area_w_) / 2);
  area_y_ = EvenDown((size.height - area_h_) / 2);
  columns_ = SharpBilinearTaps(kScreenWidth, area_w_);
  rows_ = SharpBilinearTaps(kScreenHeight, area_h_);
  shown_in_.assign(kScreenWidth, Span{});
  for (int u = 0; u < area_w_; ++u) {
    const Tap& t = columns_[size_t(u)];
    for (int x : {int(t.first), int(t.second)}) shown_in_[size_t(x)].add({int16_t(u), int16_t(u)});
  }
  previous_.assign(size_t(kScreenWidth) * kScreenHeight, 0);
  row_changed_.assign(kScreenHeight, Span{});
  line_changed_.assign(size_t(area_h_), Span{});
  row_indices_.assign(kScreenHeight, 0);
  across_luma_.assign(size_t(kScreenHeight) * size_t(area_w_), 0);
  across_cb_.assign(size_t(kScreenHeight) * size_t(area_w_ / 2), 0);
  across_cr_.assign(across_cb_.size(), 0);
}

uint16_t VideoScaler::set_palette(const uint8_t* palette16) {
  uint16_t changed = 0;
  // Kr and Kb of the two matrices; the palette's 8-bit R'G'B' as they are.
  const double kr = matrix_ == YuvMatrix::Bt709 ? 0.2126 : 0.299;
  const double kb = matrix_ == YuvMatrix::Bt709 ? 0.0722 : 0.114;
  for (int i = 0; i < 16; ++i) {
    uint8_t rgb[3];
    EgaToRgb(palette16[i], rgb);
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    const double pb = (b - y) / (2 * (1 - kb));
    const double pr = (r - y) / (2 * (1 - kr));
    const int32_t luma = int32_t(std::lround(16 * (16 + 219 * y)));
    const int32_t cb = int32_t(std::lround(16 * (128 + 224 * pb)));
    const int32_t cr = int32_t(std::lround(16 * (128 + 224 * pr)));
    if (luma != luma_[i] || cb != cb_[i] || cr != cr_[i]) changed = uint16_t(changed | 1u << i);
    luma_[i] = luma, cb_[i] = cb, cr_[i] = cr;
  }
  std::memcpy(palette_, palette16, sizeof palette_);
  return changed;
}

VideoScaler::Span VideoScaler::scale_source_row(int y, const uint8_t* row, Span changed) {
  // The output columns that show the changed source columns, widened to
  // whole 2 x 2 chroma blocks, and the source columns those take.
  Span out{shown_in_[size_t(changed.from)].from, shown_in_[size_t(changed.to)].to};
  if (out.empty()) return out;  // columns no output column shows
  out.from = int16_t(out.from & ~1), out.to = int16_t(out.to | 1);
  const int x0 = columns_[size_t(out.from)].first, x1 = columns_[size_t(out.to)].second;

  // The row's colours first, then each output column from its two pixels.
  int32_t luma[kScreenWidth], cb[kScreenWidth], cr[kScreenWidth];
  uint16_t used = 0;
  for (int x = 0; x < kScreenWidth; ++x) used = uint16_t(used | 1u << (row[x] & 15));
  row_indices_[size_t(y)] = used;
  for (int x = x0; x <= x1; ++x) {
    const uint8_t index = row[x] & 15;
    luma[x] = luma_[index], cb[x] = cb_[index], cr[x] = cr_[index];
  }
  auto blend = [](const int32_t* values, const Tap& t) {
    return (values[t.first] * (kWeightOne - t.weight) + values[t.second] * t.weight +
            kWeightOne / 2) /
           kWeightOne;
  };
  uint16_t* out_luma = &across_luma_[size_t(y) * size_t(area_w_)];
  for (int u = out.from; u <= out.to; ++u) out_luma[u] = uint16_t(blend(luma, columns_[size_t(u)]));
  const size_t half = size_t(area_w_ / 2);
  uint16_t* out_cb = &across_cb_[size_t(y) * half];
  uint16_t* out_cr = &across_cr_[size_t(y) * half];
  for (int c = out.from / 2; c <= out.to / 2; ++c) {
    const Tap& l = columns_[size_t(2 * c)];
    const Tap& r = columns_[size_t(2 * c + 1)];
    out_cb[c] = uint16_t(blend(cb, l) + blend(cb, r));
    out_cr[c] = uint16_t(blend(cr, l) + blend(cr, r));
  }
  return out;
}

void VideoScaler::fill_borders(const Planes& out) const {
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    const int width = size_.width >> shift, height = size_.height >> shift;
    const int x0 = area_x_ >> shift, x1 = (area_x_ + area_w_) >> shift;
    const int y0 = area_y_ >> shift, y1 = (area_y_ + area_h_) >> shift;
    const uint8_t value = plane == 0 ? kBlack : kNoColour;
    for (int y = 0; y < height; ++y) {
      uint8_t* line = out.data[plane] + std::ptrdiff_t(y) * out.stride[plane];
      if (y < y0 || y >= y1) {
        std::memset(line, value, size_t(width));
      } else {
        std::memset(line, value, size_t(x0));
        std::memset(line + x1, value, size_t(width - x1));
      }
    }
  }
}

void VideoScaler::scale(const uint8_t* indices, const uint8_t* palette16, const Planes& out) {
  // The first picture is drawn whole; after it, a palette change redraws
  // the rows that show a colour that changed, and otherwise each row from
  // its first to its last changed pixel.
  const bool everything = first_;
  uint16_t recoloured = 0;
  if (first_) {
    set_palette(palette16);
    fill_borders(out);
    first_ = false;
  } else if (std::memcmp(palette16, palette_, sizeof palette_) != 0) {
    recoloured = set_palette(palette16);
  }
  const size_t width = size_t(kScreenWidth);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = indices + size_t(y) * width;
    uint8_t* kept = &previous_[size_t(y) * width];
    Span changed;
    if (everything || (row_indices_[size_t(y)] & recoloured) != 0) {
      changed = {0, int16_t(kScreenWidth - 1)};
    } else if (std::memcmp(row, kept, width) != 0) {
      int from = 0, to = kScreenWidth - 1;
      while (row[from] == kept[from]) ++from;
      while (row[to] == kept[to]) --to;
      changed = {int16_t(from), int16_t(to)};
    }
    row_changed_[size_t(y)] = Span{};
    if (changed.empty()) continue;
    std::memcpy(kept + changed.from, row + changed.from, size_t(changed.to - changed.from + 1));
    row_changed_[size_t(y)] = scale_source_row(y, row, changed);
  }

  // Down: luma per output row, chroma per pair of rows, each only in the
  // columns where one of its source rows changed. Weights in 1/256 of
  // values in 1/16.
  auto changed_in = [&](const Tap& t) {
    Span span = row_changed_[size_t(t.first)];
    span.add(row_changed_[size_t(t.second)]);
    return span;
  };
  const size_t w = size_t(area_w_);
  for (int v = 0; v < area_h_; ++v) {
    const Tap& t = rows_[size_t(v)];
    const Span span = changed_in(t);
    line_changed_[size_t(v)] = span;
    if (span.empty()) continue;
    const uint16_t* __restrict a = &across_luma_[size_t(t.first) * w];
    const uint16_t* __restrict b = &across_luma_[size_t(t.second) * w];
    const int32_t wb = t.weight, wa = kWeightOne - wb;
    uint8_t* __restrict line = out.data[0] + std::ptrdiff_t(area_y_ + v) * out.stride[0] + area_x_;
    for (int u = span.from; u <= span.to; ++u)
      line[u] = uint8_t((a[u] * wa + b[u] * wb + 2048) >> 12);
  }
  const size_t half = w / 2;
  for (int v = 0; v < area_h_; v += 2) {
    const Tap& t0 = rows_[size_t(v)];
    const Tap& t1 = rows_[size_t(v + 1)];
    Span span = line_changed_[size_t(v)];
    span.add(line_changed_[size_t(v + 1)]);
    if (span.empty()) continue;
    const int32_t w0b = t0.weight, w0a = kWeightOne - w0b, w1b = t1.weight, w1a = kWeightOne - w1b;
    const std::ptrdiff_t y = (area_y_ + v) / 2;
    for (int plane = 1; plane < 3; ++plane) {
      const std::vector<uint16_t>& across = plane == 1 ? across_cb_ : across_cr_;
      const uint16_t* __restrict a0 = &across[size_t(t0.first) * half];
      const uint16_t* __restrict b0 = &across[size_t(t0.second) * half];
      const uint16_t* __restrict a1 = &across[size_t(t1.first) * half];
      const uint16_t* __restrict b1 = &across[size_t(t1.second) * half];
      uint8_t* __restrict line = out.data[plane] + y * out.stride[plane] + area_x_ / 2;
      // Two rows of sums of two values: four in all, 1/16384.
      for (int u = span.from / 2; u <= span.to / 2; ++u)
        line[u] = uint8_t((a0[u] * w0a + b0[u] * w0b + a1[u] * w1a + b1[u] * w1b + 8192) >> 14);
    }
  }
}

void VideoScaler::mark_changed_blocks(uint8_t* map, int block) const {
  const int columns = (size_.width + block - 1) / block;
  for (int v = 0; v < area_h_; ++v) {
    const Span span = line_changed_[size_t(v)];
    if (span.empty()) continue;
    uint8_t* line = map + size_t((area_y_ + v) / block) * size_t(columns);
    // A chroma sample covers two rows: the row paired with v is within the
    // same block, as blocks and the area's top are even.
    for (int b = (area_x_ + span.from) / block; b <= (area_x_ + span.to) / block; ++b) line[b] = 1;
  }
}

}  // namespace qx
