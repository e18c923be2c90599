// SPDX-License-Identifier: MIT
#include "tools/quavex_record/png_writer.h"

#include <png.h>

#include <cerrno>

#include "platform/machine/graphics_types.h"

namespace qx {
namespace {

// libpng's own handlers print every failure (a full disk gives a line a
// row); the caller says once what failed, with the errno kept here (outside
// the frame that setjmp returns to twice).
thread_local int t_failure_errno = 0;

void OnPngError(png_structp png, png_const_charp) {
  if (t_failure_errno == 0) t_failure_errno = errno ? errno : EIO;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng hands the bytes on here; the first write that fails ends the
// picture (the file keeps its error).
void WriteToFile(png_structp png, png_bytep bytes, png_size_t size) {
  auto* file = static_cast<SafeFileWriter*>(png_get_io_ptr(png));
  if (file->write(bytes, size) != 0) {
    t_failure_errno = file->error();
    png_error(png, "write");
  }
}

void FlushNothing(png_structp) {}

}  // namespace

bool WriteIndexedPng(SafeFileWriter& file, const uint8_t* indices, int height,
                     const uint8_t* palette16, const char* comment) {
  t_failure_errno = 0;
  errno = 0;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    errno = t_failure_errno ? t_failure_errno : ENOMEM;
    return false;
  }
  png_set_write_fn(png, &file, WriteToFile, FlushNothing);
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
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(indices + size_t(y) * kScreenWidth));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace qx
