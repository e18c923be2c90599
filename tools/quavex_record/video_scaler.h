// SPDX-License-Identifier: MIT
// The display's 640 x 350 palette pictures as Y'CbCr 4:2:0 pictures of a
// video's size. The picture fills the largest 4:3 rectangle of the frame
// (as on the monitor, whose 350 lines filled a 4:3 screen), black around
// it, with crisp pixels: each axis is first enlarged by the largest whole
// factor that fits (nearest neighbour), and only the remaining fraction is
// blended ("sharp bilinear"), so just the rows or columns that fall between
// two enlarged pixels mix their colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qx {

struct VideoSize {
  int width = 1280;
  int height = 960;
};

// The standard matrices from R'G'B' to Y'CbCr. Players that ignore a
// stream's colour flags choose by size, BT.709 from 720 lines and BT.601
// below, so the recorder does the same.
enum class YuvMatrix : uint8_t { Bt601, Bt709 };
inline YuvMatrix MatrixForHeight(int height) {
  return height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
}

class VideoScaler {
 public:
  // A 4:2:0 picture (limited range, chroma sited at the centre of each
  // 2 x 2 block of luma) of the scaler's size.
  struct Planes {
    uint8_t* data[3];
    int stride[3];
  };

  // Both sides of size are even.
  VideoScaler(VideoSize size, YuvMatrix matrix);

  // Writes the picture of 640 x 350 palette indices shown through 16 EGA
  // palette registers. `out` must hold what the previous call wrote (its
  // memory may have moved): only the parts of rows that changed since are
  // redrawn. The first call writes the whole frame.
  void scale(const uint8_t* indices, const uint8_t* palette16, const Planes& out);

  // Sets to 1 each square block of `block` x `block` pixels that the last
  // call may have changed, leaving the others as they are, in a map of
  // (width + block - 1) / block blocks in each of (height + block - 1) /
  // block rows. An encoder need not look at the blocks not marked. The
  // first call changes everything, borders included, which this does not
  // mark: a caller starts with every block marked.
  void mark_changed_blocks(uint8_t* map, int block) const;

  // The 4:3 picture area within the frame (even corner and sides).
  int area_x() const { return area_x_; }
  int area_y() const { return area_y_; }
  int area_width() const { return area_w_; }
  int area_height() const { return area_h_; }

 private:
  // An output column or row: the two source pixels it lies between and the
  // weight of the second, in 1/256.
  struct Tap {
    int16_t first;
    int16_t second;
    int16_t weight;
  };
  // A range of columns, empty when from > to.
  struct Span {
    int16_t from = 1;
    int16_t to = 0;
    bool empty() const { return from > to; }
    void add(Span other) {
      if (other.empty()) return;
      if (empty()) {
        *this = other;
      } else {
        from = std::min(from, other.from), to = std::max(to, other.to);
      }
    }
  };
  static std::vector<Tap> SharpBilinearTaps(int source, int target);
  // Takes the new palette; returns the indices whose colour changed, as bits.
  uint16_t set_palette(const uint8_t* palette16);
  // Scales the source columns in `changed` of a row across; returns the
  // output columns that took new values (an even start and an odd end).
  Span scale_source_row(int y, const uint8_t* row, Span changed);
  void fill_borders(const Planes& out) const;

  VideoSize size_;
  YuvMatrix matrix_;
  int area_x_ = 0, area_y_ = 0, area_w_ = 0, area_h_ = 0;
  std::vector<Tap> columns_, rows_;
  // The output columns that show each source column: from the first to the
  // last that take it as one of their two.
  std::vector<Span> shown_in_;
  // Y', Cb and Cr of each palette index, in 1/16 of a code value.
  int32_t luma_[16] = {}, cb_[16] = {}, cr_[16] = {};
  bool first_ = true;
  uint8_t palette_[16] = {};
  std::vector<uint8_t> previous_;      // the indices of the last call
  std::vector<Span> row_changed_;      // per source row, output columns new this call
  std::vector<Span> line_changed_;     // per output row of the area, the same
  std::vector<uint16_t> row_indices_;  // per source row, the indices in it as bits
  // Each source row scaled across: luma in 1/16 per output column, chroma
  // as the sum of the two columns of each 2 x 2 block, in 1/16.
  std::vector<uint16_t> across_luma_, across_cb_, across_cr_;
};

}  // namespace qx
