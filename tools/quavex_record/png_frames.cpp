// SPDX-License-Identifier: MIT
#include "tools/quavex_record/png_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qx {

namespace {
// Deflate's quickest level with a window and no row filters: the
// demonstration's pictures are runs of a few colours, which it finds.
constexpr int kLevel = 2;
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}
}  // namespace

PngFrameWriter::PngFrameWriter() {
  // Raw deflate: the zlib header and its checksum are put around the bands.
  ready_ = deflateInit2(&zs_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  const size_t band_bytes = kRowBytes * kBandRows;
  for (Band& band : bands_)
    band.buffer.resize(ready_ ? deflateBound(&zs_, uLong(band_bytes)) + 16 : 0);
  // Room for a whole picture that does not compress at all.
  const size_t largest = size_t(kBands) * bands_[0].buffer.size() + 4096;
  file_.reserve(largest);
  idat_.reserve(largest);
}

PngFrameWriter::~PngFrameWriter() {
  if (ready_) deflateEnd(&zs_);
}

void PngFrameWriter::deflate_band(int band, const uint8_t* indices) {
  const int first = band * kBandRows;
  const int rows = first + kBandRows <= kScreenHeight ? kBandRows : kScreenHeight - first;
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = rows_ + size_t(r) * kRowBytes;
    row[0] = 0;  // no filter
    std::memcpy(row + 1, indices + size_t(first + r) * kScreenWidth, kScreenWidth);
  }
  Band& b = bands_[band];
  b.raw_bytes = size_t(rows) * kRowBytes;
  b.adler = adler32(adler32(0, nullptr, 0), rows_, uInt(b.raw_bytes));
  zs_.next_in = rows_;
  zs_.avail_in = uInt(b.raw_bytes);
  zs_.next_out = b.buffer.data();
  zs_.avail_out = uInt(b.buffer.size());
  // A full flush: the output ends on a byte and the next band starts with
  // an empty window, so bands can be put together in any picture.
  deflate(&zs_, Z_FULL_FLUSH);
  b.deflated = b.buffer.size() - zs_.avail_out;
}

void PngFrameWriter::chunk(const char type[4], const uint8_t* data, size_t size) {
  PutBigEndian(file_, uint32_t(size));
  const size_t start = file_.size();
  file_.insert(file_.end(), type, type + 4);
  file_.insert(file_.end(), data, data + size);
  PutBigEndian(file_, uint32_t(crc32(0, file_.data() + start, uInt(size + 4))));
}

bool PngFrameWriter::write(const char* path, const uint8_t* indices, const uint8_t* palette16,
                           const char* comment) {
  if (!ready_) return false;
  for (int band = 0; band < kBands; ++band) {
    const size_t offset = size_t(band) * kBandRows * kScreenWidth;
    const size_t bytes =
        size_t(std::min(kBandRows, kScreenHeight - band * kBandRows)) * kScreenWidth;
    if (first_ || std::memcmp(last_ + offset, indices + offset, bytes) != 0)
      deflate_band(band, indices);
  }
  std::memcpy(last_, indices, sizeof last_);
  first_ = false;

  // The zlib stream: its header (deflate, 32 KB window, the fastest level),
  // the bands, an empty final block and the checksum of all rows.
  idat_.assign({0x78, 0x01});
  uLong adler = adler32(0, nullptr, 0);
  for (const Band& band : bands_) {
    idat_.insert(idat_.end(), band.buffer.data(), band.buffer.data() + band.deflated);
    adler = adler32_combine(adler, band.adler, z_off_t(band.raw_bytes));
  }
  idat_.insert(idat_.end(), {0x03, 0x00});
  PutBigEndian(idat_, uint32_t(adler));

  file_.assign(kSignature, kSignature + sizeof kSignature);
  uint8_t ihdr[13] = {};
  const uint32_t width = kScreenWidth, height = kScreenHeight;
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = uint8_t(width >> (24 - 8 * i));
    ihdr[4 + i] = uint8_t(height >> (24 - 8 * i));
  }
  ihdr[8] = 8;  // bits per index
  ihdr[9] = 3;  // palette colour
  chunk("IHDR", ihdr, sizeof ihdr);
  uint8_t plte[16 * 3];
  for (int i = 0; i < 16; ++i) EgaToRgb(palette16[i], plte + 3 * i);
  chunk("PLTE", plte, sizeof plte);
  if (comment) {
    uint8_t text[128];
    const size_t key = sizeof "Comment", length = std::min(std::strlen(comment), sizeof text - key);
    std::memcpy(text, "Comment", key);  // with its terminating 0
    std::memcpy(text + key, comment, length);
    chunk("tEXt", text, key + length);
  }
  chunk("IDAT", idat_.data(), idat_.size());
  chunk("IEND", nullptr, 0);

  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  errno = 0;
  const bool written = std::fwrite(file_.data(), 1, file_.size(), file) == file_.size();
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) errno = error ? error : EIO;
  return written && closed;
}

}  // namespace qx
