// SPDX-License-Identifier: MIT
#include "tools/quavex_record/recorder_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/hosts/stop_signals.h"
#include "platform/machine/graphics_types.h"
#include "platform/machine/machine.h"
#include "platform/machine/shown_text.h"
#include "tools/quavex_record/png_writer.h"

namespace qx {
namespace {

bool Complain(const char* what, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "quavex-record: cannot write %s %s: %s\n", what, ShownPath(path).c_str(),
               why.c_str());
  return false;
}

bool Complain(const char* what, const std::string& path, int error) {
  return Complain(what, path, OutputErrorText(error));
}

std::string PagePath(const RecordOptions& o, int page) {
  return o.pages_prefix + std::to_string(page) + ".png";
}

// An output that blocked until a stop before the run began (a FIFO that
// nobody opened) is told and left out: the run then stops at once with every
// other output. Any other failure ends the preparing (false).
bool LeftOut(const char* what, const std::string& path, int error) {
  Complain(what, path, error);
  return error == kStreamBlocked;
}

// A file written whole at the end: its temporary file made now, so that a
// folder that refuses it is found before a long run, not after it. A stream
// (/dev/stdout, a pipe) is opened now and written in place; one that blocks
// holds a stop up no longer than the stop allows.
bool PrepareEndFile(SafeFileWriter& file, const char* what, const std::string& path) {
  if (path.empty()) return true;
  const int error =
      file.open(path.c_str(), Replace::Allowed, Streams::WrittenInPlace, StopWaitsOver);
  return error == 0 || LeftOut(what, path, error);
}

bool CommitEndFile(SafeFileWriter& file, const char* what, const std::string& path) {
  const int error = file.commit();
  return error == 0 || Complain(what, path, error);
}

bool WriteEndPicture(SafeFileWriter& file, const uint8_t* indices, const uint8_t* palette16,
                     const char* what, const std::string& path) {
  if (!WriteIndexedPng(file, indices, kScreenHeight, palette16)) {
    const int error = file.error() != 0 ? file.error() : errno;
    file.abandon();
    return Complain(what, path, error);
  }
  return CommitEndFile(file, what, path);
}

// Whether `path` names something other than a regular file (a FIFO, a
// device), which may block.
bool MayBlock(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Whether a stream can be written at `path`, found without harm to what is
// there: an existing file is opened without being cut, a new one needs a
// folder that takes it. 0, or the errno of what stands in the way. A pipe or
// a device (/dev/stdout) is opened as it is, when the run starts.
int StreamRefusal(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return 0;
  }
  if (errno != ENOENT) return errno;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

bool RecorderOutputs::prepare() {
  // First what harms nothing (temporary files beside the names, the streams'
  // places), then the frames folder and the streams, which replace what was
  // there.
  if (!PrepareEndFile(state_, "the state", o_.state_file) ||
      !PrepareEndFile(screenshot_, "the screenshot", o_.screenshot_file))
    return false;
  if (!o_.pages_prefix.empty())
    for (int page = 0; page < 2; ++page)
      if (!PrepareEndFile(pages_[page], "the page", PagePath(o_, page))) return false;
  // Then what can still fail without harm, before the frames folder and the
  // streams replace an earlier run: the video module, and each stream's place.
  if (!o_.video_file.empty()) {
    std::string why;
    video_ = LoadVideoWriter(why);
    if (!video_) return Complain("the video", o_.video_file, why);
  }
  for (const auto& [what, path] : {std::pair{"the log", &o_.log_file},
                                   {"the audio", &o_.wav_file},
                                   {"the video", &o_.video_file}})
    if (!path->empty())
      if (const int error = StreamRefusal(*path); error != 0) return Complain(what, *path, error);
  if (!o_.frames_dir.empty()) {
    std::string why;
    if (!frames_.prepare(o_.frames_dir, why)) {
      std::fprintf(stderr, "quavex-record: %s\n", why.c_str());
      return false;
    }
    frames_on_ = true;
    frames_png_ = std::make_unique<PngFrameWriter>();
  }
  if (!o_.log_file.empty()) {
    if (const int error = log_.open(o_.log_file.c_str())) {
      if (!LeftOut("the log", o_.log_file, error)) return false;
    } else {
      std::setvbuf(log_.file(), nullptr, _IOFBF, 1 << 16);
    }
  }
  if (!o_.wav_file.empty() && !wav_.open(o_.wav_file.c_str(), kAudioRate) &&
      !LeftOut("the audio", o_.wav_file, errno))
    return false;
  if (video_ && MayBlock(o_.video_file)) video_->interrupt_when(GiveUpBlockedVideo, this);
  if (video_ && !video_->open(o_.video_file, VideoContainerOf(o_.video_file), o_.video_size,
                              Machine::kFramesPerSecond, kAudioRate)) {
    const std::string why = video_->error();
    video_.reset();
    if (video_blocked_) return LeftOut("the video", o_.video_file, kStreamBlocked);
    return Complain("the video", o_.video_file, why);
  }
  return true;
}

// The video's writes are FFmpeg's: it asks whether to give up a write that
// a signal interrupted (and, once a stop has waited long enough, any write).
int RecorderOutputs::GiveUpBlockedVideo(void* self) {
  if (!StopWaitsOver()) return 0;
  static_cast<RecorderOutputs*>(self)->video_blocked_ = true;
  return 1;
}

void RecorderOutputs::OnFrame(void* self, const uint8_t* indices, const uint8_t* palette16,
                              uint64_t frame) {
  static_cast<RecorderOutputs*>(self)->add_frame(indices, palette16, frame);
}

// Each picture carries the 70 Hz display frame from which it is shown, so a
// sequence of changed pictures can be turned back into steady time.
void RecorderOutputs::add_frame(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
  if (video_) video_->add_frame(indices, palette16, frame);
  if (!frames_on_ || frame_error_ != 0) return;
  const char* path = frames_.path_of(frames_written_++);
  char comment[64];
  std::snprintf(comment, sizeof comment, "display frame %llu at %.3f ms",
                static_cast<unsigned long long>(frame),
                double(frame) * 1000.0 / Machine::kFramesPerSecond);
  if (!frames_png_->write(path, indices, palette16, comment)) {
    frame_error_ = errno ? errno : EIO;
    failed_frame_ = path;  // the first failure ends the run: told once
    unlink(path);          // no cut-off frame among the whole ones
  }
}

void RecorderOutputs::OnAudio(void* self, const int16_t* samples, size_t count) {
  auto& outputs = *static_cast<RecorderOutputs*>(self);
  outputs.wav_.write(samples, count);
  if (outputs.video_) outputs.video_->add_audio(samples, count);
}

bool RecorderOutputs::finish_streams() {
  bool ok = true;
  if (wav_.is_open() && !wav_.close()) ok = Complain("the audio", o_.wav_file, wav_.error());
  if (frame_error_ != 0) ok = Complain("the frame", failed_frame_, frame_error_);
  if (log_.is_open()) {
    const int closed = log_.close();
    if (log_error_ != 0 || closed != 0)
      ok = Complain("the log", o_.log_file, log_error_ ? log_error_ : closed);
  }
  return ok;
}

bool RecorderOutputs::write_end_files(const nlohmann::json& state, Machine& m) {
  bool ok = true;
  if (state_.is_open()) {
    const std::string text = state.dump() + "\n";
    state_.write(text.data(), text.size());
    ok &= CommitEndFile(state_, "the state", o_.state_file);
  }
  uint8_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = m.palette_register(i);
  if (screenshot_.is_open()) {
    std::vector<uint8_t> frame(size_t(kScreenWidth) * kScreenHeight);
    m.compose_frame(frame.data());
    ok &= WriteEndPicture(screenshot_, frame.data(), palette, "the screenshot", o_.screenshot_file);
  }
  for (int page = 0; page < 2; ++page) {
    if (!pages_[page].is_open()) continue;
    ok &= WriteEndPicture(pages_[page], m.page_data(page), palette, "the page", PagePath(o_, page));
  }
  return ok;
}

bool RecorderOutputs::finish_video(double end_seconds) {
  if (!video_) return true;
  const bool closed = video_->close(end_seconds);
  if (closed) return true;
  if (video_blocked_) return Complain("the video", o_.video_file, kStreamBlocked);
  return Complain("the video", o_.video_file, video_->error());
}

}  // namespace qx
