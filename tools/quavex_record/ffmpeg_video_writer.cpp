// SPDX-License-Identifier: MIT
#include "tools/quavex_record/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine/graphics_types.h"
#include "tools/quavex_record/h264_stream.h"

namespace qx {
namespace {

// What each container carries, and settings that keep a whole round (about
// 1 200 changed pictures in 73 s) to a few CPU seconds while text and
// one-pixel lines stay sharp. H.264 goes through libx264 directly (see
// h264_stream.h). libvpx runs in its real-time mode at its fastest speed,
// tuned for screen content, without look-ahead, passing over blocks that did
// not change. One thread each: the least CPU in all (more threads finish
// sooner but spend more). The sound is mono. AAC takes the fast coder (the
// default one costs three times as much) at a constant quality rather than
// a bit rate: to hold a rate it encodes a frame again and again, which cost
// twice as much for a worse sound (a round takes about 90 kbit/s at this
// quality and comes within 45 dB of the WAV; 128 kbit/s at a constant rate
// came within 34 dB). Opus takes 96 kbit/s.
struct Recipe {
  const char* muxer;
  const char* video_codec;
  const char* video_options[6][2];
  const char* audio_codec;
  const char* audio_options[1][2];
  int64_t audio_bit_rate;  // or
  int audio_quality;       // the codec's own quality scale
};

constexpr Recipe kMp4{
    .muxer = "mp4",
    .video_codec = nullptr,  // libx264 itself
    .video_options = {},
    .audio_codec = "aac",
    .audio_options = {{"aac_coder", "fast"}},
    .audio_bit_rate = 0,
    .audio_quality = 4,
};
constexpr Recipe kWebM{
    .muxer = "webm",
    .video_codec = "libvpx-vp9",
    .video_options = {{"deadline", "realtime"},
                      {"cpu-used", "8"},
                      {"tune-content", "screen"},
                      {"lag-in-frames", "0"},
                      {"static-thresh", "100"},
                      {"crf", "30"}},
    .audio_codec = "libopus",
    .audio_options = {},
    .audio_bit_rate = 96000,
    .audio_quality = 0,
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The writer of one file: the muxer, both encoders, the picture waiting to
// be encoded and the sound frame being filled.
class Encoding final : public VideoWriter {
 public:
  ~Encoding() override { release(); }
  bool open(const std::string& path, VideoContainer container, VideoSize size, int fps,
            int sample_rate) override;
  void interrupt_when(int (*give_up)(void*), void* opaque) override {
    interrupt = {give_up, opaque};
  }
  void add_frame(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override;
  void add_audio(const int16_t* samples, size_t count) override;
  bool close(double end_seconds) override;
  const std::string& error() const override { return error_; }

 private:
  bool fail(const std::string& what, int code = 0) {
    if (error_.empty()) error_ = code ? what + ": " + AvError(code) : what;
    return false;
  }
  bool ok() const { return format != nullptr && error_.empty(); }
  bool start_file(const std::string& path, VideoContainer container, VideoSize size, int fps,
                  int sample_rate);
  bool open_video(const Recipe& recipe, VideoSize size, int fps);
  bool open_audio(const Recipe& recipe, VideoContainer container, int sample_rate);
  template <size_t N>
  bool start(AVCodecContext* codec, const char* name, const char* const (&options)[N][2],
             AVStream*& stream);
  bool send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
  bool write(AVRational time_base, AVStream* stream);
  bool send_picture(int64_t duration);
  bool end_pictures();
  bool draw(const uint8_t* indices, const uint8_t* palette16);
  bool send_sound();
  int64_t duration_of(int64_t pts) const;
  void release();

  std::string error_;
  AVIOInterruptCB interrupt = {nullptr, nullptr};
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;   // through libavcodec, or
  std::unique_ptr<H264Stream> h264;  // through libx264
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* picture = nullptr;  // the picture for libavcodec's encoder
  int64_t picture_pts = 0;     // the picture drawn is shown from here on, not yet encoded
  AVFrame* sound = nullptr;    // filling up to one frame of the audio codec
  AVPacket* packet = nullptr;
  std::unique_ptr<VideoScaler> scaler;
  int frames_per_second = 0;
  int sound_fill = 0;
  int64_t sound_pts = 0;
  bool sound_float = false;
  int64_t audio_delay = 0;  // added to the sound's timestamps, in samples
  // How long each picture inside the encoder is shown, to stamp its packet:
  // a picture's length is known only when the next one arrives.
  struct Shown {
    int64_t pts;
    int64_t duration;
  };
  static constexpr int kShown = 1024;  // far beyond any encoder's delay
  Shown shown[kShown] = {};
  int next_shown = 0;
};

bool Encoding::start_file(const std::string& path, VideoContainer container, VideoSize size,
                          int fps, int sample_rate) {
  if (container == VideoContainer::None) return fail("not a .mp4 or .webm file");
  const Recipe& recipe = container == VideoContainer::Mp4 ? kMp4 : kWebM;
  av_log_set_level(AV_LOG_QUIET);  // failures are told in one line of our own
  frames_per_second = fps;
  int r = avformat_alloc_output_context2(&format, nullptr, recipe.muxer, path.c_str());
  if (r < 0) return fail("no muxer", r);
  packet = av_packet_alloc();
  if (!packet) return fail("out of memory");
  if (!open_video(recipe, size, fps) || !open_audio(recipe, container, sample_rate)) return false;

  // A FIFO that nobody opens holds the open until a signal interrupts it;
  // then it is tried again, unless the interrupt says to give it up.
  format->interrupt_callback = interrupt;
  do r = avio_open2(&format->pb, path.c_str(), AVIO_FLAG_WRITE, &interrupt, nullptr);
  while (r == AVERROR(EINTR) && !(interrupt.callback && interrupt.callback(interrupt.opaque)));
  if (r < 0) return fail("cannot create it", r);
  AVDictionary* options = nullptr;
  // The index before the data, so the file plays while it downloads.
  if (container == VideoContainer::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
  r = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (r < 0) return fail("cannot write its header", r);
  return true;
}

bool Encoding::open_video(const Recipe& recipe, VideoSize size, int fps) {
  const YuvMatrix matrix = MatrixForHeight(size.height);
  if (!recipe.video_codec) {
    h264 = std::make_unique<H264Stream>();
    video_stream = avformat_new_stream(format, nullptr);
    if (!video_stream) return fail("out of memory");
    video_stream->time_base = {1, fps};
    std::string why;
    if (!h264->open(size, fps, matrix, video_stream->codecpar, why)) return fail(why);
  } else {
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.video_codec);
    if (!codec) return fail(std::string("FFmpeg has no ") + recipe.video_codec + " encoder");
    video = avcodec_alloc_context3(codec);
    if (!video) return fail("out of memory");
    video->width = size.width;
    video->height = size.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = {1, fps};
    video->framerate = {fps, 1};
    video->sample_aspect_ratio = {1, 1};  // the 4:3 shape is in the pixels already
    video->bit_rate = 0;                  // constant quality
    video->thread_count = 1;
    // The palette's colours are sRGB: BT.709 primaries and transfer.
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->colorspace = matrix == YuvMatrix::Bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    video->color_range = AVCOL_RANGE_MPEG;
    video->chroma_sample_location = AVCHROMA_LOC_CENTER;
    if (!start(video, recipe.video_codec, recipe.video_options, video_stream)) return false;
    picture = av_frame_alloc();
    if (!picture) return fail("out of memory");
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = size.width;
    picture->height = size.height;
    if (av_frame_get_buffer(picture, 0) < 0) return fail("out of memory");
  }
  scaler = std::make_unique<VideoScaler>(size, matrix);
  // Black (palette index 0 through black registers) until the first picture.
  const std::vector<uint8_t> black(size_t(kScreenWidth) * kScreenHeight, 0);
  const uint8_t registers[16] = {};
  picture_pts = 0;
  return draw(black.data(), registers);
}

// Draws a picture over the one before, where it changed.
bool Encoding::draw(const uint8_t* indices, const uint8_t* palette16) {
  if (h264) {
    scaler->scale(indices, palette16, h264->planes());
    scaler->mark_changed_blocks(h264->changed_blocks(), H264Stream::kBlock);
    return true;
  }
  // The encoder may still hold the last picture: then this copies it first.
  const int r = av_frame_make_writable(picture);
  if (r < 0) return fail("out of memory", r);
  AVFrame& p = *picture;
  scaler->scale(indices, palette16,
                {{p.data[0], p.data[1], p.data[2]}, {p.linesize[0], p.linesize[1], p.linesize[2]}});
  return true;
}

// Opens an encoder with the recipe's options and gives it a stream.
template <size_t N>
bool Encoding::start(AVCodecContext* codec, const char* name, const char* const (&options)[N][2],
                     AVStream*& stream) {
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* settings = nullptr;
  for (const auto& option : options)
    if (option[0]) av_dict_set(&settings, option[0], option[1], 0);
  const int r = avcodec_open2(codec, codec->codec, &settings);
  av_dict_free(&settings);
  if (r < 0) return fail(std::string("cannot start ") + name, r);
  stream = avformat_new_stream(format, nullptr);
  if (!stream) return fail("out of memory");
  stream->time_base = codec->time_base;
  avcodec_parameters_from_context(stream->codecpar, codec);
  return true;
}

bool Encoding::open_audio(const Recipe& recipe, VideoContainer container, int sample_rate) {
  const AVCodec* codec = avcodec_find_encoder_by_name(recipe.audio_codec);
  if (!codec) return fail(std::string("FFmpeg has no ") + recipe.audio_codec + " encoder");
  audio = avcodec_alloc_context3(codec);
  if (!audio) return fail("out of memory");
  // Samples as they are when the codec takes 16 bits, else as floats (for
  // one channel, planar and interleaved are the same).
  audio->sample_fmt = AV_SAMPLE_FMT_NONE;
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) {
      audio->sample_fmt = *f;
      break;
    }
    if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) audio->sample_fmt = *f;
  }
  if (audio->sample_fmt == AV_SAMPLE_FMT_NONE)
    return fail(std::string(recipe.audio_codec) + " takes neither 16-bit nor float samples");
  sound_float = audio->sample_fmt == AV_SAMPLE_FMT_FLT || audio->sample_fmt == AV_SAMPLE_FMT_FLTP;
  audio->sample_rate = sample_rate;
  av_channel_layout_default(&audio->ch_layout, 1);
  audio->bit_rate = recipe.audio_bit_rate;
  if (recipe.audio_quality > 0) {
    audio->flags |= AV_CODEC_FLAG_QSCALE;
    audio->global_quality = recipe.audio_quality * FF_QP2LAMBDA;
  }
  audio->time_base = {1, sample_rate};
  audio->thread_count = 1;
  if (!start(audio, recipe.audio_codec, recipe.audio_options, audio_stream)) return false;
  // Matroska keeps a codec's start-up delay apart (CodecDelay) and takes it
  // off every timestamp of the track when the file is read, so the blocks
  // are stored with it added: the first sound then plays at time 0.
  if (container == VideoContainer::WebM) audio_delay = audio->initial_padding;

  sound = av_frame_alloc();
  if (!sound) return fail("out of memory");
  sound->format = audio->sample_fmt;
  sound->sample_rate = sample_rate;
  sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
  if (av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout) < 0 ||
      av_frame_get_buffer(sound, 0) < 0)
    return fail("out of memory");
  return true;
}

int64_t Encoding::duration_of(int64_t pts) const {
  for (int i = 1; i <= kShown; ++i) {
    const Shown& s = shown[(next_shown - i + kShown) % kShown];
    if (s.pts == pts && s.duration > 0) return s.duration;
  }
  return 0;
}

// Hands one frame (or the end, nullptr) to an encoder and writes what it
// gives back.
bool Encoding::send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  int r = avcodec_send_frame(codec, frame);
  if (r < 0) return fail("cannot encode", r);
  for (;;) {
    r = avcodec_receive_packet(codec, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return fail("cannot encode", r);
    if (codec == audio) packet->pts += audio_delay, packet->dts += audio_delay;
    if (!write(codec->time_base, stream)) return false;
  }
}

// Writes the packet, its times in `time_base`; a picture's packet gets the
// time its picture is shown.
bool Encoding::write(AVRational time_base, AVStream* stream) {
  if (stream == video_stream) packet->duration = duration_of(packet->pts);
  av_packet_rescale_ts(packet, time_base, stream->time_base);
  packet->stream_index = stream->index;
  const int r = av_interleaved_write_frame(format, packet);
  return r < 0 ? fail("cannot write", r) : true;
}

// Encodes the picture drawn, shown for `duration` display frames.
bool Encoding::send_picture(int64_t duration) {
  shown[next_shown] = {picture_pts, duration};
  next_shown = (next_shown + 1) % kShown;
  if (!h264) {
    picture->pts = picture_pts;
    return send(video, video_stream, picture);
  }
  std::string why;
  const int got = h264->encode(picture_pts, packet, why);
  if (got < 0) return fail(why);
  return got == 0 || write({1, frames_per_second}, video_stream);
}

// Takes out the pictures the encoder still holds.
bool Encoding::end_pictures() {
  if (!h264) return send(video, video_stream, nullptr);
  while (h264->delayed() > 0) {
    std::string why;
    const int got = h264->encode(-1, packet, why);
    if (got < 0) return fail(why);
    if (got > 0 && !write({1, frames_per_second}, video_stream)) return false;
  }
  return true;
}

bool Encoding::send_sound() {
  const int capacity = sound->nb_samples;
  sound->nb_samples = sound_fill;
  sound->pts = sound_pts;
  const bool sent = send(audio, audio_stream, sound);
  sound->nb_samples = capacity;
  sound_pts += sound_fill;
  sound_fill = 0;
  return sent;
}

bool Encoding::close(double end_seconds) {
  if (!format) return error_.empty();
  if (ok()) {
    // A codec that takes only whole frames gets the last one filled up with silence.
    if (sound_fill > 0 && audio->frame_size > 0 &&
        !(audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
      const int bytes = av_get_bytes_per_sample(audio->sample_fmt);
      std::memset(sound->data[0] + sound_fill * bytes, 0,
                  size_t((sound->nb_samples - sound_fill) * bytes));
      sound_fill = sound->nb_samples;
    }
    // The last picture stays until the end of the recording. One presented
    // at the very moment the recording ends is shown for no time: it is left
    // out, so that the video ends with the recording, unless it is the only
    // one (pictures before it were sent once the display showed a later one).
    const int64_t end = std::llround(end_seconds * frames_per_second);
    const bool last_shown = end > picture_pts || picture_pts == 0;
    if ((!last_shown || send_picture(std::max<int64_t>(end - picture_pts, 1))) && end_pictures() &&
        (sound_fill == 0 || send_sound()) && send(audio, audio_stream, nullptr)) {
      const int r = av_write_trailer(format);
      if (r < 0) fail("cannot finish it", r);
    }
  }
  if (format->pb) {
    const int r = avio_closep(&format->pb);
    if (r < 0) fail("cannot close it", r);
  }
  release();
  return error_.empty();
}

void Encoding::release() {
  av_frame_free(&picture);
  av_frame_free(&sound);
  av_packet_free(&packet);
  avcodec_free_context(&video);
  h264.reset();
  avcodec_free_context(&audio);
  if (format) {
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
  }
}

bool Encoding::open(const std::string& path, VideoContainer container, VideoSize size, int fps,
                    int sample_rate) {
  if (start_file(path, container, size, fps, sample_rate)) return true;
  release();
  return false;
}

void Encoding::add_frame(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
  if (!ok()) return;
  const int64_t pts = int64_t(frame);
  if (pts > picture_pts) {
    if (!send_picture(pts - picture_pts)) return;
    picture_pts = pts;
  }
  draw(indices, palette16);
}

void Encoding::add_audio(const int16_t* samples, size_t count) {
  while (count > 0 && ok()) {
    if (sound_fill == 0) {
      const int r = av_frame_make_writable(sound);
      if (r < 0) {
        fail("out of memory", r);
        return;
      }
    }
    const size_t room = size_t(sound->nb_samples - sound_fill);
    const size_t n = std::min(count, room);
    if (sound_float) {
      float* out = reinterpret_cast<float*>(sound->data[0]) + sound_fill;
      for (size_t i = 0; i < n; ++i) out[i] = float(samples[i]) / 32768.0f;
    } else {
      std::memcpy(reinterpret_cast<int16_t*>(sound->data[0]) + sound_fill, samples,
                  n * sizeof(int16_t));
    }
    sound_fill += int(n);
    samples += n;
    count -= n;
    if (sound_fill == sound->nb_samples) send_sound();
  }
}

}  // namespace
}  // namespace qx

// The module's one entry, found by name when a recording asks for a video.
extern "C" __attribute__((visibility("default"))) qx::VideoWriter* quavex_new_video_writer() {
  return new qx::Encoding;
}
