// SPDX-License-Identifier: MIT
#include "tools/quavex_record/h264_stream.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <x264.h>
}

namespace qx {
namespace {

// Settings that keep a whole round (about 1 200 changed pictures in 73 s)
// to a few CPU seconds while text and one-pixel lines stay sharp: the
// fastest preset, a constant quantizer (no look-ahead to plan a rate), one
// thread (more finish sooner but spend more), no B-frames. x264 still holds
// one picture back for its variable frame rate, so each picture comes out of
// the call that takes the next one (or of the flush). The deblocking filter,
// which "ultrafast" leaves out, would only soften the pixels' edges.
constexpr int kQuantizer = 20;

// The colour flags of H.264's VUI (the codes of ITU-T H.273).
constexpr int kBt709 = 1, kSmpte170m = 6;
constexpr int kChromaCentre = 1;  // chroma sited at the centre of its 2 x 2 pixels

}  // namespace

H264Stream::~H264Stream() {
  if (encoder_) x264_encoder_close(encoder_);
}

bool H264Stream::open(VideoSize size, int frames_per_second, YuvMatrix matrix,
                      AVCodecParameters* parameters, std::string& error) {
  x264_param_t p;
  if (x264_param_default_preset(&p, "ultrafast", nullptr) < 0) {
    error = "libx264 has no ultrafast preset";
    return false;
  }
  p.i_log_level = X264_LOG_NONE;
  p.i_threads = 1;
  p.i_lookahead_threads = 1;
  p.b_sliced_threads = 0;
  p.i_sync_lookahead = 0;
  p.rc.i_lookahead = 0;
  p.i_bframe = 0;
  p.i_width = size.width;
  p.i_height = size.height;
  p.i_csp = X264_CSP_I420;
  p.rc.i_rc_method = X264_RC_CQP;
  p.rc.i_qp_constant = kQuantizer;
  // Variable frame rate: each picture's time in display frames.
  p.b_vfr_input = 1;
  p.i_timebase_num = 1;
  p.i_timebase_den = uint32_t(frames_per_second);
  p.i_fps_num = uint32_t(frames_per_second);
  p.i_fps_den = 1;
  // The 4:3 shape is in the pixels already. The palette's colours are sRGB:
  // BT.709 primaries and transfer; the matrix as the scaler used it.
  p.vui.i_sar_width = p.vui.i_sar_height = 1;
  p.vui.i_colorprim = kBt709;
  p.vui.i_transfer = kBt709;
  p.vui.i_colmatrix = matrix == YuvMatrix::Bt709 ? kBt709 : kSmpte170m;
  p.vui.b_fullrange = 0;
  p.vui.i_chroma_loc = kChromaCentre;
  // The headers go into the container once; the muxer turns start codes
  // into MP4's lengths.
  p.b_annexb = 1;
  p.b_repeat_headers = 0;
  p.analyse.b_mb_info = 1;
  encoder_ = x264_encoder_open(&p);
  if (!encoder_) {
    error = "cannot start libx264";
    return false;
  }
  if (x264_encoder_maximum_delayed_frames(encoder_) >= kInfos) {
    error = "libx264 holds back too many pictures";
    return false;
  }

  // SPS and PPS for the container; the SEI for the first packet.
  x264_nal_t* nals = nullptr;
  int count = 0;
  if (x264_encoder_headers(encoder_, &nals, &count) < 0) {
    error = "libx264 gives no headers";
    return false;
  }
  std::vector<uint8_t> headers;
  for (int i = 0; i < count; ++i) {
    const x264_nal_t& nal = nals[i];
    std::vector<uint8_t>& to = nal.i_type == NAL_SEI ? sei_ : headers;
    to.insert(to.end(), nal.p_payload, nal.p_payload + nal.i_payload);
  }
  parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  parameters->codec_id = AV_CODEC_ID_H264;
  parameters->format = AV_PIX_FMT_YUV420P;
  parameters->width = size.width;
  parameters->height = size.height;
  parameters->sample_aspect_ratio = {1, 1};
  parameters->field_order = AV_FIELD_PROGRESSIVE;
  parameters->color_primaries = AVCOL_PRI_BT709;
  parameters->color_trc = AVCOL_TRC_BT709;
  parameters->color_space = matrix == YuvMatrix::Bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  parameters->color_range = AVCOL_RANGE_MPEG;
  parameters->chroma_location = AVCHROMA_LOC_CENTER;
  parameters->extradata =
      static_cast<uint8_t*>(av_mallocz(headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!parameters->extradata) {
    error = "out of memory";
    return false;
  }
  std::memcpy(parameters->extradata, headers.data(), headers.size());
  parameters->extradata_size = int(headers.size());

  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    stride_[plane] = size.width >> shift;
    plane_[plane].assign(size_t(stride_[plane]) * size_t(size.height >> shift), 0);
  }
  const int columns = (size.width + kBlock - 1) / kBlock;
  const int rows = (size.height + kBlock - 1) / kBlock;
  changed_.assign(size_t(columns) * size_t(rows), 1);
  for (std::vector<uint8_t>& info : info_) info.assign(changed_.size(), 0);
  return true;
}

VideoScaler::Planes H264Stream::planes() const {
  return {{const_cast<uint8_t*>(plane_[0].data()), const_cast<uint8_t*>(plane_[1].data()),
           const_cast<uint8_t*>(plane_[2].data())},
          {stride_[0], stride_[1], stride_[2]}};
}

int H264Stream::delayed() const { return x264_encoder_delayed_frames(encoder_); }

int H264Stream::encode(int64_t pts, AVPacket* out, std::string& error) {
  x264_picture_t in, coded;
  x264_picture_init(&in);
  x264_picture_init(&coded);
  if (pts >= 0) {
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    for (int plane = 0; plane < 3; ++plane) {
      in.img.plane[plane] = plane_[plane].data();
      in.img.i_stride[plane] = stride_[plane];
    }
    in.i_pts = pts;
    std::vector<uint8_t>& info = info_[next_info_];
    next_info_ = (next_info_ + 1) % kInfos;
    for (size_t i = 0; i < info.size(); ++i) info[i] = changed_[i] ? 0 : X264_MBINFO_CONSTANT;
    std::memset(changed_.data(), 0, changed_.size());
    in.prop.mb_info = info.data();
  }
  x264_nal_t* nals = nullptr;
  int count = 0;
  const int bytes = x264_encoder_encode(encoder_, &nals, &count, pts >= 0 ? &in : nullptr, &coded);
  if (bytes < 0) {
    error = "libx264 cannot encode";
    return -1;
  }
  if (bytes == 0) return 0;
  // The NAL units of one picture lie one after the other.
  uint8_t* data = nals[0].p_payload;
  size_t size = size_t(bytes);
  if (!sei_.empty()) {
    first_ = sei_;
    first_.insert(first_.end(), data, data + size);
    sei_.clear();
    data = first_.data(), size = first_.size();
  }
  out->data = data;
  out->size = int(size);
  out->pts = coded.i_pts;
  out->dts = coded.i_dts;
  out->flags = coded.b_keyframe ? AV_PKT_FLAG_KEY : 0;
  return 1;
}

}  // namespace qx
