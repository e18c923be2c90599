// SPDX-License-Identifier: MIT
// Every output of one recording: made ready before the run (the temporary
// files of what is written at the end, the frames folder emptied of an
// earlier run, the streams opened), fed while it runs, and finished after
// it, the quick ones first. A streamed output that fails (a closed pipe, a
// full disk) stops the run; every failure is told in one line on standard
// error, naming the output. An output that is no regular file and blocks
// (its reader has stopped reading) holds a stop up no longer than the stop
// allows (output_stream.h): it is left unfinished, and the rest finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/machine/safe_file.h"
#include "tools/quavex_record/frames_folder.h"
#include "tools/quavex_record/output_stream.h"
#include "tools/quavex_record/png_frames.h"
#include "tools/quavex_record/recorder.h"
#include "tools/quavex_record/video_writer.h"
#include "tools/quavex_record/wav_writer.h"

namespace qx {

class Machine;

class RecorderOutputs {
 public:
  explicit RecorderOutputs(const RecordOptions& options) : o_(options) {}
  ~RecorderOutputs() = default;
  RecorderOutputs(const RecorderOutputs&) = delete;
  RecorderOutputs& operator=(const RecorderOutputs&) = delete;

  // Before the run; false after the first output that cannot be made ready.
  bool prepare();

  // While the program runs: what the host hands on, and where the log goes.
  bool takes_frames() const { return frames_on_ || video_ != nullptr; }
  bool takes_audio() const { return wav_.is_open() || video_ != nullptr; }
  static void OnFrame(void* self, const uint8_t* indices, const uint8_t* palette16, uint64_t frame);
  static void OnAudio(void* self, const int16_t* samples, size_t count);
  FILE* log_file() const { return log_.file(); }
  int* log_error() { return &log_error_; }
  // A streamed output could not be written: the run stops at its next wait.
  bool failed() const {
    return wav_.failed() || log_error_ != 0 || frame_error_ != 0 ||
           (video_ && !video_->error().empty());
  }

  // After the run, in this order: the WAV's header and the log; the state
  // and the pictures; then the video, which takes longest. Each false when
  // something could not be written.
  bool finish_streams();
  bool write_end_files(const nlohmann::json& state, Machine& m);
  bool finish_video(double end_seconds);
  bool has_video() const { return video_ != nullptr; }

 private:
  void add_frame(const uint8_t* indices, const uint8_t* palette16, uint64_t frame);
  static int GiveUpBlockedVideo(void* self);

  const RecordOptions& o_;
  // Written whole at the end, each through its temporary file made before
  // the run (a stream such as /dev/stdout is written in place).
  SafeFileWriter state_, screenshot_, pages_[2];
  OutputStream log_;
  int log_error_ = 0;
  WavWriter wav_;
  FramesFolder frames_;
  bool frames_on_ = false;
  std::unique_ptr<PngFrameWriter> frames_png_;  // with frames_on_
  uint64_t frames_written_ = 0;
  int frame_error_ = 0;
  std::string failed_frame_;
  std::unique_ptr<VideoWriter> video_;
  bool video_blocked_ = false;  // a pipe or FIFO it went to blocked at a stop
};

}  // namespace qx
