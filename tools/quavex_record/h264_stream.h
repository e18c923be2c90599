// SPDX-License-Identifier: MIT
// The MP4's pictures as H.264, through libx264 itself rather than through
// libavcodec: x264 can be told which macroblocks did not change since the
// last picture and then passes over them at once, and FFmpeg's wrapper of
// this release has no way to hand that on. Most pictures of the
// demonstration change a few blocks of a still screen, so this saves about
// a third of the encoder's time. Part of the video module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/quavex_record/video_scaler.h"

extern "C" {
struct AVCodecParameters;
struct AVPacket;
typedef struct x264_t x264_t;
}

namespace qx {

class H264Stream {
 public:
  static constexpr int kBlock = 16;  // a macroblock's side

  H264Stream() = default;
  ~H264Stream();
  H264Stream(const H264Stream&) = delete;
  H264Stream& operator=(const H264Stream&) = delete;

  // Starts the encoder for pictures of `size` on a time base of one display
  // frame (1 / frames_per_second s), the colours flagged as made by
  // `matrix`, and describes the stream in `parameters`. False, with the
  // reason in `error`, when it cannot.
  bool open(VideoSize size, int frames_per_second, YuvMatrix matrix, AVCodecParameters* parameters,
            std::string& error);

  // The picture to draw into. It keeps what was drawn: the encoder copies
  // it, so only what changes need be drawn again.
  VideoScaler::Planes planes() const;
  // One byte a macroblock, row by row: set to 1 where the picture drawn may
  // differ from the last one encoded (each encode() clears it).
  uint8_t* changed_blocks() { return changed_.data(); }

  // Encodes the picture shown from display frame `pts` (or, with pts < 0,
  // takes out a picture the encoder still holds). Returns 1 with a packet
  // in `out` (its data valid until the next call), 0 with none, -1 on a
  // failure, with the reason in `error`.
  int encode(int64_t pts, AVPacket* out, std::string& error);
  // Pictures given to the encoder that have not come out yet.
  int delayed() const;

 private:
  x264_t* encoder_ = nullptr;
  std::vector<uint8_t> plane_[3];
  int stride_[3] = {};
  std::vector<uint8_t> changed_;
  // What x264 is told of each picture, until it has encoded it: a few of
  // them in turn, more than the pictures it may hold back.
  static constexpr int kInfos = 4;
  std::vector<uint8_t> info_[kInfos];
  int next_info_ = 0;
  // x264's first packet carries a SEI of its own before the picture.
  std::vector<uint8_t> sei_;
  std::vector<uint8_t> first_;
};

}  // namespace qx
