// SPDX-License-Identifier: MIT
#include "tools/quavex_record/png_writer.h"

#include <png.h>

#include <cstdio>

#include "platform/machine/graphics_types.h"

namespace qx {

bool WriteIndexedPng(const char* path, const uint8_t* indices, int height, const uint8_t* palette16,
                     const char* comment, PngEffort effort) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(kScreenWidth), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    uint8_t rgb[3];
    EgaToRgb(palette16[i], rgb);
    colours[i] = {rgb[0], rgb[1], rgb[2]};
  }
  png_set_PLTE(png, info, colours, 16);
  png_text text{};
  if (comment) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>("Comment");
    text.text = const_cast<png_charp>(comment);
    png_set_text(png, info, &text, 1);
  }
  if (effort == PngEffort::fast) {
    // Deflate's quickest levels and no row filters: 40 % of the time of
    // libpng's defaults on the demonstration's pictures, files 1.6 times
    // as large.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(indices + size_t(y) * kScreenWidth));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace qx
