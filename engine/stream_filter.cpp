#include "engine/stream_filter.h"

#include <algorithm>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

CBaseStreamFilter2::CBaseStreamFilter2(int64_t start, int64_t duration, int input_count)
    : input_count_(std::clamp(input_count, 0, kMaxInputs)), trim_start_(start), trim_duration_(duration) {}

CBaseStreamFilter2::~CBaseStreamFilter2() = default;

int CBaseStreamFilter2::configure(const std::string& description) {
  graph_.reset();
  sources_[0] = sources_[1] = nullptr;
  sink_ = nullptr;
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return AVERROR(ENOMEM);

  AVFilterInOut* inputs = nullptr;
  AVFilterInOut* outputs = nullptr;
  int result = avfilter_graph_parse2(graph_.get(), description.c_str(), &inputs, &outputs);
  if (result < 0) return result;

  int index = 0;
  for (AVFilterInOut* current = inputs; current != nullptr && result >= 0; current = current->next)
    result = configure_input(current, index++);
  avfilter_inout_free(&inputs);
  for (AVFilterInOut* current = outputs; current != nullptr && result >= 0; current = current->next)
    result = configure_output(current);
  avfilter_inout_free(&outputs);
  if (result < 0) return result;
  return avfilter_graph_config(graph_.get(), nullptr);
}

int CBaseStreamFilter2::add_frame(AVFrame* frame, int input) {
  if (input < 0 || input >= input_count_ || sources_[input] == nullptr || frame == nullptr ||
      frame->data[0] == nullptr)
    return AVERROR(EAGAIN);
  int result = av_buffersrc_add_frame_flags(sources_[input], frame, AV_BUFFERSRC_FLAG_KEEP_REF);
  return result == AVERROR_EOF ? 0 : result;
}

void CBaseStreamFilter2::add_eof(int input) {
  if (input < 0 || input >= input_count_ || sources_[input] == nullptr) return;
  // An input that has ended already stays ended; there is nothing else to report.
  const int ended = av_buffersrc_add_frame_flags(sources_[input], nullptr, 0);
  (void)ended;
}

int CBaseStreamFilter2::request_oldest() { return graph_ ? avfilter_graph_request_oldest(graph_.get()) : -1; }

int CBaseStreamFilter2::get_frame(AVFrame* frame) {
  if (sink_ == nullptr) return -1;
  int result = av_buffersink_get_frame_flags(sink_, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
  if (result < 0) return result;
  if (frame->pts != AV_NOPTS_VALUE) {
    frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(sink_), AVRational{1, 1000000}) -
                 (trim_start_ != AV_NOPTS_VALUE ? trim_start_ : 0);
  }
  return result;
}

int CBaseStreamFilter2::insert_trim(AVFilterContext** filter, int* pad, const char* name) {
  const bool has_start = trim_start_ != AV_NOPTS_VALUE;
  const bool has_duration = trim_duration_ != INT64_MAX;
  if (!has_start && !has_duration) return 0;
  const AVMediaType type = avfilter_pad_get_type((*filter)->output_pads, *pad);
  const AVFilter* trim = avfilter_get_by_name(type == AVMEDIA_TYPE_AUDIO ? "atrim" : "trim");
  if (trim == nullptr) return AVERROR_FILTER_NOT_FOUND;
  AVFilterContext* context = avfilter_graph_alloc_filter(graph_.get(), trim, name);
  if (context == nullptr) return AVERROR(ENOMEM);
  int result = 0;
  if (has_duration) result = av_opt_set_int(context, "durationi", trim_duration_, AV_OPT_SEARCH_CHILDREN);
  if (result >= 0 && has_start) result = av_opt_set_int(context, "starti", trim_start_, AV_OPT_SEARCH_CHILDREN);
  if (result < 0) return result;
  if ((result = avfilter_init_str(context, nullptr)) < 0) return result;
  if ((result = avfilter_link(*filter, static_cast<unsigned>(*pad), context, 0)) < 0) return result;
  *filter = context;
  *pad = 0;
  return 0;
}
