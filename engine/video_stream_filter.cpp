#include "engine/video_stream_filter.h"

#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/mem.h>
}

CVideoStreamFilter2::CVideoStreamFilter2(int64_t start, int64_t duration, int width, int height, Rational frame_rate,
                                         Rational sample_aspect, int pixel_format, int scaler_flags)
    : CBaseStreamFilter2(start, duration, 1),
      width_(width),
      height_(height),
      frame_rate_(frame_rate),
      sample_aspect_(sample_aspect),
      pixel_format_(pixel_format),
      scaler_flags_(scaler_flags) {}

void CVideoStreamFilter2::set_output(int width, int height, Rational frame_rate, const std::string& pixel_formats) {
  out_width_ = width;
  out_height_ = height;
  out_frame_rate_ = frame_rate;
  out_pixel_formats_ = pixel_formats;
}

std::string CVideoStreamFilter2::input_arguments() const {
  const bool aspect_set = sample_aspect_.num != 0 && sample_aspect_.den != 0;
  char arguments[256];
  int n = std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                        width_, height_, pixel_format_, 1, 1000000, aspect_set ? sample_aspect_.num : 0,
                        aspect_set ? sample_aspect_.den : 1);
  if (frame_rate_.num != 0 && frame_rate_.den != 0 && n > 0 && static_cast<size_t>(n) < sizeof arguments)
    std::snprintf(arguments + n, sizeof arguments - static_cast<size_t>(n), ":frame_rate=%d/%d", frame_rate_.num,
                  frame_rate_.den);
  return arguments;
}

int CVideoStreamFilter2::configure_input(AVFilterInOut* open_input, int index) {
  if (index < 0 || index >= input_count_) return AVERROR(EINVAL);
  // The scaler flags travel as the graph's scaler options (the source no longer takes them).
  char sws[32];
  std::snprintf(sws, sizeof sws, "flags=%d", scaler_flags_);
  av_freep(&graph_->scale_sws_opts);
  graph_->scale_sws_opts = av_strdup(sws);
  AVFilterContext* source = nullptr;
  int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "graph input from video stream",
                                            input_arguments().c_str(), nullptr, graph_.get());
  if (result < 0) return result;
  sources_[index] = source;
  AVFilterContext* last = source;
  int pad = 0;
  if ((result = insert_trim(&last, &pad, "trim for input video stream")) < 0) return result;
  return avfilter_link(last, static_cast<unsigned>(pad), open_input->filter_ctx,
                       static_cast<unsigned>(open_input->pad_idx));
}

int CVideoStreamFilter2::configure_output(AVFilterInOut* open_output) {
  AVFilterContext* last = open_output->filter_ctx;
  int pad = open_output->pad_idx;
  int result = 0;
  auto append = [&](const char* filter, const char* name, const char* arguments) {
    AVFilterContext* context = nullptr;
    int r = avfilter_graph_create_filter(&context, avfilter_get_by_name(filter), name, arguments, nullptr, graph_.get());
    if (r < 0) return r;
    if ((r = avfilter_link(last, static_cast<unsigned>(pad), context, 0)) < 0) return r;
    last = context;
    pad = 0;
    return 0;
  };
  if (out_width_ > 0 && out_height_ > 0) {
    char arguments[64];
    std::snprintf(arguments, sizeof arguments, "%d:%d:0x%X", out_width_, out_height_,
                  static_cast<unsigned>(scaler_flags_));
    if ((result = append("scale", "scaler for output video stream", arguments)) < 0) return result;
  }
  if (!out_pixel_formats_.empty() && (result = append("format", "format", out_pixel_formats_.c_str())) < 0)
    return result;
  if ((result = insert_trim(&last, &pad, "trim for output video stream")) < 0) return result;
  AVFilterContext* sink = nullptr;
  result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "output video stream sink", nullptr,
                                        nullptr, graph_.get());
  if (result < 0) return result;
  if ((result = avfilter_link(last, static_cast<unsigned>(pad), sink, 0)) < 0) return result;
  sink_ = sink;
  return 0;
}

int CVideoStreamFilter2::output_pixel_format() const { return sink_ ? av_buffersink_get_format(sink_) : -1; }
int CVideoStreamFilter2::output_width() const { return sink_ ? av_buffersink_get_w(sink_) : 0; }
int CVideoStreamFilter2::output_height() const { return sink_ ? av_buffersink_get_h(sink_) : 0; }

Rational CVideoStreamFilter2::output_sample_aspect() const {
  if (!sink_) return Rational{0, 1};
  AVRational r = av_buffersink_get_sample_aspect_ratio(sink_);
  return Rational{r.num, r.den};
}

Rational CVideoStreamFilter2::output_frame_rate() const {
  if (!sink_) return Rational{0, 1};
  AVRational r = av_buffersink_get_frame_rate(sink_);
  return Rational{r.num, r.den};
}
