// SPDX-License-Identifier: MIT
// Saved and constant images put back in copy, OR or XOR mode, and the
// library's transparent 8 x 8 graphics text.
#include <algorithm>

#include "platform/machine/font8x8.h"
#include "platform/machine/gfx_raster.h"
#include "platform/machine/machine.h"

namespace qx {

// The rectangle keeps its full size so that putting it back at its corner
// restores it in place; pixels off the screen read as 0. An image larger than
// the store keeps its width (up to the capacity) and loses its lower rows.
void Machine::get_image(int x1, int y1, int x2, int y2, SavedImage& out) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t width = std::min<int64_t>(int64_t(x2) - x1 + 1, SavedImage::kCapacity);
  const int64_t height = std::min<int64_t>(int64_t(y2) - y1 + 1, SavedImage::kCapacity / width);
  out.width = int16_t(width);
  out.height = int16_t(height);
  const uint8_t* page = pages_[active_page_];
  uint8_t* to = out.pixels;
  for (int64_t row = 0; row < height; ++row) {
    const int64_t y = y1 + row;
    for (int64_t column = 0; column < width; ++column) {
      const int64_t x = x1 + column;
      const bool inside = x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
      *to++ = inside ? page[y * kScreenWidth + x] : 0;
    }
  }
}

void Machine::put_image(int x, int y, const SavedImage& image, PutMode mode) {
  // Sizes set by hand are held to what the store can hold.
  ImageView view = image.view();
  if (view.width <= 0 || view.height <= 0) return;
  view.width = std::min(view.width, SavedImage::kCapacity);
  view.height = std::min(view.height, SavedImage::kCapacity / view.width);
  put_image(x, y, view, mode);
}

void Machine::put_image(int x, int y, const ImageView& image, PutMode mode) {
  if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) return;
  const int64_t left = std::max<int64_t>(0, -int64_t(x));
  const int64_t right = std::min<int64_t>(image.width, int64_t(kScreenWidth) - x);
  const int64_t top = std::max<int64_t>(0, -int64_t(y));
  const int64_t bottom = std::min<int64_t>(image.height, int64_t(kScreenHeight) - y);
  if (left >= right || top >= bottom) return;
  uint8_t* page = pages_[active_page_];
  for (int64_t row = top; row < bottom; ++row) {
    const uint8_t* from = image.pixels + row * image.width + left;
    uint8_t* to = page + (y + row) * kScreenWidth + x + left;
    const int64_t count = right - left;
    switch (mode) {
      case PutMode::Copy:
        for (int64_t i = 0; i < count; ++i) to[i] = from[i] & 15;
        break;
      case PutMode::Or:
        for (int64_t i = 0; i < count; ++i) to[i] = (to[i] | from[i]) & 15;
        break;
      case PutMode::Xor:
        for (int64_t i = 0; i < count; ++i) to[i] = (to[i] ^ from[i]) & 15;
        break;
    }
  }
  touch_rows(active_page_, int(y + top), int(y + bottom - 1));
}

void Machine::out_text_xy(int x, int y, const char* text) {
  if (text == nullptr) return;
  uint8_t* page = pages_[active_page_];
  for (int64_t cell_x = x; *text != '\0'; ++text, cell_x += 8) {
    const uint8_t* glyph = kFont8x8[uint8_t(*text)];
    for (int row = 0; row < 8; ++row) {
      const int64_t py = int64_t(y) + row;
      if (py < 0 || py >= kScreenHeight || glyph[row] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        const int64_t px = cell_x + bit;
        if ((glyph[row] & (0x80 >> bit)) && px >= 0 && px < kScreenWidth)
          page[py * kScreenWidth + px] = colour_;
      }
    }
  }
  touch_rows(active_page_, int(std::clamp<int64_t>(y, -8, kScreenHeight)),
             int(std::clamp<int64_t>(int64_t(y) + 7, -1, kScreenHeight)));
}

}  // namespace qx
