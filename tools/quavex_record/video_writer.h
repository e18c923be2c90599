// SPDX-License-Identifier: MIT
// A recording's picture and sound as one video file: MP4 (H.264 and AAC) or
// WebM (VP9 and Opus), by the file's extension. Pictures arrive only when
// the display changed, each stamped with the display frame from which it is
// shown; the video keeps those times exactly (a time base of one display
// frame, a variable frame rate), so a still screen costs nothing. Sound
// arrives as the machine's samples.
//
// The writer lives in a module of its own (quavex-video.so) with FFmpeg's
// libraries behind it, loaded only when a video is asked for: those
// libraries bring a hundred more and some 25 MB, which a recording without
// a video should not pay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/quavex_record/video_scaler.h"

namespace qx {

enum class VideoContainer : uint8_t { None, Mp4, WebM };

// The container a file name asks for by its extension (.mp4, .webm; any
// case), None for anything else.
VideoContainer VideoContainerOf(const std::string& path);

class VideoWriter {
 public:
  virtual ~VideoWriter() = default;
  // Creates the file and its streams: pictures of `size`, display frames of
  // 1 / frames_per_second s, mono sound at sample_rate. The screen is black
  // until the first picture. False (with error()) when it cannot.
  virtual bool open(const std::string& path, VideoContainer container, VideoSize size,
                    int frames_per_second, int sample_rate) = 0;
  // Before open, for a file that may block (a pipe, a FIFO): an open or a
  // write that waits is given up, and the file fails, once give_up(opaque)
  // returns nonzero; it is asked when a signal interrupts the wait, and
  // before each write.
  virtual void interrupt_when(int (*give_up)(void* opaque), void* opaque) = 0;
  // The picture shown from display frame `frame` on (640 x 350 palette
  // indices, 16 EGA palette registers); frames come in increasing order.
  virtual void add_frame(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) = 0;
  // The next samples of the sound, in order from time 0.
  virtual void add_audio(const int16_t* samples, size_t count) = 0;
  // Shows the last picture until end_seconds, ends both streams and the
  // file. True when everything reached the file.
  virtual bool close(double end_seconds) = 0;
  virtual const std::string& error() const = 0;
};

// A writer from the video module, looked for beside the executable (a build
// tree) and in the library directory of its installation. Null, with the
// reason in `why`, when it cannot be loaded.
std::unique_ptr<VideoWriter> LoadVideoWriter(std::string& why);

}  // namespace qx
