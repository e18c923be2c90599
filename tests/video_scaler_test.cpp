// SPDX-License-Identifier: MIT
// The video's pictures: redrawing only what changed gives the picture a
// fresh start would, pixels stay crisp, and the 4:3 picture sits in black.
#include "tools/quavex_record/video_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace qx {
namespace {

constexpr int kW = 640, kH = 350;
constexpr int kBlock = 16;  // an H.264 macroblock

struct Picture {
  explicit Picture(VideoSize s)
      : size(s), y(size_t(s.width) * size_t(s.height)), cb(y.size() / 4), cr(y.size() / 4) {}
  VideoScaler::Planes planes() {
    return {{y.data(), cb.data(), cr.data()}, {size.width, size.width / 2, size.width / 2}};
  }
  uint8_t luma(int x, int row) const { return y[size_t(row) * size_t(size.width) + size_t(x)]; }
  VideoSize size;
  std::vector<uint8_t> y, cb, cr;
};

const VideoSize kSizes[] = {{1280, 960}, {640, 480}, {800, 600}, {1920, 1080}, {1024, 1024}};

TEST(VideoScaler, RedrawingWhatChangedGivesTheFreshPicture) {
  for (const VideoSize size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    std::mt19937 random(7);
    std::vector<uint8_t> screen(size_t(kW) * kH);
    for (uint8_t& p : screen) p = uint8_t(random() % 14);  // 14 and 15 unused at first
    uint8_t palette[16] = {0x00, 0x01, 0x3A, 0x0E, 0x0E, 0x07, 0x3B, 0x17,
                           0x04, 0x16, 0x2A, 0x07, 0x26, 0x3F, 0x37, 0x3F};
    VideoScaler kept(size, MatrixForHeight(size.height));
    Picture running(size);
    kept.scale(screen.data(), palette, running.planes());

    // Each step changes the screen or the palette as the program does.
    auto rect = [&](int x0, int y0, int x1, int y1, uint8_t colour) {
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) screen[size_t(y) * kW + size_t(x)] = colour;
    };
    const std::vector<std::function<void()>> steps = {
        [&] { rect(100, 40, 131, 47, 9); },        // a cursor drawn
        [&] { rect(0, 349, 639, 349, 2); },        // the last row
        [&] { screen[0] = 15; },                   // one pixel, an unused index
        [&] { palette[3] = 0x3C; },                // a register blinks
        [&] { palette[14] = 0x01; },               // an unused register
        [&] { palette[3] = 0x0E; },                // and back
        [&] { rect(0, 0, 639, 174, 5); },          // half the screen
        [&] { palette[5] = palette[11] = 0x12; },  // two registers
        [&] { rect(600, 200, 639, 349, 14); },     // the right edge
        [&] {},                                    // nothing at all
    };
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i]();
      // The planes keep the last picture but move, as an encoder's buffer may.
      Picture moved = running;
      kept.scale(screen.data(), palette, moved.planes());
      const Picture before = running;
      running = moved;
      VideoScaler fresh(size, MatrixForHeight(size.height));
      Picture expected(size);
      fresh.scale(screen.data(), palette, expected.planes());
      ASSERT_EQ(running.y, expected.y) << "step " << i;
      ASSERT_EQ(running.cb, expected.cb) << "step " << i;
      ASSERT_EQ(running.cr, expected.cr) << "step " << i;

      // An encoder skips the blocks said to be unchanged: every block whose
      // luma or chroma moved must be among the changed ones.
      const int columns = (size.width + kBlock - 1) / kBlock;
      const int rows = (size.height + kBlock - 1) / kBlock;
      std::vector<uint8_t> map(size_t(columns * rows), 0);
      kept.mark_changed_blocks(map.data(), kBlock);
      int marked = 0;
      for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < columns; ++bx) {
          const uint8_t said = map[size_t(by * columns + bx)];
          ASSERT_LE(said, 1);
          marked += said;
          if (said) continue;
          for (int y = by * kBlock; y < std::min(size.height, (by + 1) * kBlock); ++y)
            for (int x = bx * kBlock; x < std::min(size.width, (bx + 1) * kBlock); ++x) {
              const size_t c = size_t(y / 2) * size_t(size.width / 2) + size_t(x / 2);
              ASSERT_TRUE(running.luma(x, y) == before.luma(x, y) &&
                          running.cb[c] == before.cb[c] && running.cr[c] == before.cr[c])
                  << "step " << i << ": block " << bx << "," << by << " changed unmarked";
            }
        }
      // And only about what changed is marked: nothing for a repeat, one
      // block or two for a pixel, a band of blocks for a cursor.
      if (i == 9) {
        EXPECT_EQ(marked, 0);
      } else if (i == 2) {
        EXPECT_LE(marked, 2);
      } else if (i == 0) {
        EXPECT_LT(marked, columns * rows / 20);
      }
    }
  }
}

// Rows of two colours in turn, the hardest picture for a scaler: each
// output row must show one source row, or (only where the enlarged rows
// meet between output pixels) a blend of two neighbours; columns the same.
TEST(VideoScaler, PixelsStayCrispAndThePictureIsFourByThreeInBlack) {
  for (const VideoSize size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const uint8_t palette[16] = {0x00, 0x3F};  // black and white
    std::vector<uint8_t> rows(size_t(kW) * kH), columns(rows.size());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        rows[size_t(y) * kW + size_t(x)] = uint8_t(y & 1);
        columns[size_t(y) * kW + size_t(x)] = uint8_t(x & 1);
      }
    VideoScaler scaler(size, MatrixForHeight(size.height));
    const int ax = scaler.area_x(), ay = scaler.area_y();
    const int aw = scaler.area_width(), ah = scaler.area_height();
    EXPECT_EQ(aw * 3, ah * 4);
    EXPECT_TRUE(aw == size.width || ah == size.height);
    EXPECT_EQ(ax, ((size.width - aw) / 2) & ~1);
    EXPECT_EQ(ay, ((size.height - ah) / 2) & ~1);

    // How many output lines blend two source lines, out of `lines`, for a
    // picture whose source alternates along that axis.
    auto blends = [](auto value_at, int lines) {
      int blended = 0;
      for (int i = 0; i < lines; ++i) {
        const uint8_t v = value_at(i);
        if (v != 16 && v != 235) ++blended;
      }
      return blended;
    };
    Picture across(size), down(size);
    scaler.scale(rows.data(), palette, down.planes());
    VideoScaler other(size, MatrixForHeight(size.height));
    other.scale(columns.data(), palette, across.planes());
    // After enlarging by the whole factor k, a source edge blurs only over
    // the output lines within one enlarged pixel of it: at most
    // ceil(out / (k source)) of them (plain bilinear: ceil(out / source)),
    // and none when the factor is exact.
    auto most_blends = [](int source, int out) {
      const int k = out >= source ? out / source : 1;
      return (source - 1) * ((out + k * source - 1) / (k * source));
    };
    const int blended_rows = blends([&](int v) { return down.luma(ax + aw / 2, ay + v); }, ah);
    const int blended_columns = blends([&](int u) { return across.luma(ax + u, ay + ah / 2); }, aw);
    EXPECT_LE(blended_rows, most_blends(kH, ah));
    EXPECT_LE(blended_columns, most_blends(kW, aw));
    if (aw % kW == 0) {
      EXPECT_EQ(blended_columns, 0);
    }
    if (ah % kH == 0) {
      EXPECT_EQ(blended_rows, 0);
    }

    // Black around the picture.
    for (int y = 0; y < size.height; y += 7)
      for (int x = 0; x < size.width; x += 5) {
        const bool inside = x >= ax && x < ax + aw && y >= ay && y < ay + ah;
        if (inside) continue;
        ASSERT_EQ(down.luma(x, y), 16) << x << "," << y;
        ASSERT_EQ(down.cb[size_t(y / 2) * size_t(size.width / 2) + size_t(x / 2)], 128);
      }
  }
}

}  // namespace
}  // namespace qx
