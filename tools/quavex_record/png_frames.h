// SPDX-License-Identifier: MIT
// A sequence of 640 x 350 indexed PNG files, one for each picture shown, as
// WriteIndexedPng writes them (same header, palette, comment and pixels),
// but made for pictures that differ in a few rows: the image is deflated in
// bands of rows, each ending in a full flush so that no band refers to
// another, and a band the last picture had as it is keeps its compressed
// bytes and checksum. One deflate stream and the buffers serve every file.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/graphics_types.h"

namespace qx {

class PngFrameWriter {
 public:
  PngFrameWriter();
  ~PngFrameWriter();
  PngFrameWriter(const PngFrameWriter&) = delete;
  PngFrameWriter& operator=(const PngFrameWriter&) = delete;

  // Writes the picture (kScreenHeight rows of kScreenWidth indices) with
  // its 16 palette registers and a Comment text. False, with errno telling
  // why, when the file cannot be written.
  bool write(const char* path, const uint8_t* indices, const uint8_t* palette16,
             const char* comment);

 private:
  static constexpr int kBandRows = 10;
  static constexpr int kBands = (kScreenHeight + kBandRows - 1) / kBandRows;
  static constexpr size_t kRowBytes = 1 + kScreenWidth;  // the filter byte, then the row
  struct Band {
    std::vector<uint8_t> buffer;  // room for the worst case
    size_t deflated = 0;          // bytes of it in use, ending on a full flush
    uLong adler = 1;              // of its filtered rows
    size_t raw_bytes = 0;
  };
  void deflate_band(int band, const uint8_t* indices);
  void chunk(const char type[4], const uint8_t* data, size_t size);

  z_stream zs_ = {};
  bool ready_ = false;  // the stream was set up
  bool first_ = true;   // no picture before: every band is new
  uint8_t last_[kScreenWidth * kScreenHeight] = {};
  uint8_t rows_[kRowBytes * kBandRows] = {};
  Band bands_[kBands];
  std::vector<uint8_t> file_;
  std::vector<uint8_t> idat_;
};

}  // namespace qx
