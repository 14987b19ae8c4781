#include "engine/audio_stream_filter.h"

#include <cinttypes>
#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

CAudioStreamFilter2::CAudioStreamFilter2(int64_t start, int64_t duration, const AudioParams* inputs, int input_count)
    : CBaseStreamFilter2(start, duration, input_count) {
  for (int i = 0; i < input_count_; ++i) inputs_[i] = inputs[i];
}

void CAudioStreamFilter2::set_output_format(const std::string& sample_fmts, const std::string& sample_rates,
                                            const std::string& channel_layouts) {
  sample_fmts_ = sample_fmts;
  sample_rates_ = sample_rates;
  channel_layouts_ = channel_layouts;
}

void CAudioStreamFilter2::set_frame_size(int samples) {
  if (sink_ != nullptr && samples > 0) av_buffersink_set_frame_size(sink_, static_cast<unsigned>(samples));
}

void CAudioStreamFilter2::get_output_format(AudioParams& out) const {
  if (sink_ == nullptr) return;
  out.sample_rate = av_buffersink_get_sample_rate(sink_);
  out.sample_fmt = av_buffersink_get_format(sink_);
  AVChannelLayout layout{};
  if (av_buffersink_get_ch_layout(sink_, &layout) >= 0) {
    out.channels = layout.nb_channels;
    out.channel_layout = layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int64_t>(layout.u.mask) : 0;
    av_channel_layout_uninit(&layout);
  }
}

std::string CAudioStreamFilter2::input_arguments(int index) const {
  const AudioParams& in = inputs_[index];
  const char* format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(in.sample_fmt));
  char layout[64];
  if (in.channel_layout != 0)
    std::snprintf(layout, sizeof layout, ":channel_layout=0x%" PRIx64, static_cast<uint64_t>(in.channel_layout));
  else
    std::snprintf(layout, sizeof layout, ":channels=%d", in.channels);
  char arguments[256];
  std::snprintf(arguments, sizeof arguments, "time_base=%d/%d:sample_rate=%d:sample_fmt=%s%s", 1, in.sample_rate,
                in.sample_rate, format != nullptr ? format : "none", layout);
  return arguments;
}

int CAudioStreamFilter2::configure_input(AVFilterInOut* open_input, int index) {
  // Only as many sources as the wrapper was built for: a description with more inputs is refused.
  if (index < 0 || index >= input_count_) return AVERROR(EINVAL);
  char name[64];
  std::snprintf(name, sizeof name, "graph input from audio stream %d", index);
  AVFilterContext* source = nullptr;
  int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), name,
                                            input_arguments(index).c_str(), nullptr, graph_.get());
  if (result < 0) return result;
  sources_[index] = source;
  AVFilterContext* last = source;
  int pad = 0;
  std::snprintf(name, sizeof name, "trim for input audio stream %d", index);
  if ((result = insert_trim(&last, &pad, name)) < 0) return result;
  return avfilter_link(last, static_cast<unsigned>(pad), open_input->filter_ctx,
                       static_cast<unsigned>(open_input->pad_idx));
}

int CAudioStreamFilter2::configure_output(AVFilterInOut* open_output) {
  AVFilterContext* sink = nullptr;
  int result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "output audio stream",
                                            nullptr, nullptr, graph_.get());
  if (result < 0) return result;
  if ((result = av_opt_set_int(sink, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN)) < 0) return result;

  AVFilterContext* last = open_output->filter_ctx;
  int pad = open_output->pad_idx;
  if (!sample_fmts_.empty() || !sample_rates_.empty() || !channel_layouts_.empty()) {
    std::string arguments;
    if (!sample_fmts_.empty()) arguments += "sample_fmts=" + sample_fmts_ + ":";
    if (!sample_rates_.empty()) arguments += "sample_rates=" + sample_rates_ + ":";
    if (!channel_layouts_.empty()) arguments += "channel_layouts=" + channel_layouts_ + ":";
    AVFilterContext* format = nullptr;
    result = avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"),
                                          "audio format for output audio stream", arguments.c_str(), nullptr, graph_.get());
    if (result < 0) return result;
    if ((result = avfilter_link(last, static_cast<unsigned>(pad), format, 0)) < 0) return result;
    last = format;
    pad = 0;
  }
  if ((result = insert_trim(&last, &pad, "trim for audio output stream")) < 0) return result;
  if ((result = avfilter_link(last, static_cast<unsigned>(pad), sink, 0)) < 0) return result;
  sink_ = sink;
  return 0;
}
