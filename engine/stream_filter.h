#pragma once
// Filter graphs built from a textual description, fed through up to two buffer sources and
// drained from one sink, with an optional trim of a time span. One thread at a time uses a graph.

#include <cstdint>
#include <string>

#include "engine/ffmpeg_handles.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

class CBaseStreamFilter2 {
 public:
  static constexpr int kMaxInputs = 2;

  // `start` and `duration` in microseconds; AV_NOPTS_VALUE and INT64_MAX mean unset.
  CBaseStreamFilter2(int64_t start, int64_t duration, int input_count);
  virtual ~CBaseStreamFilter2();
  CBaseStreamFilter2(const CBaseStreamFilter2&) = delete;
  CBaseStreamFilter2& operator=(const CBaseStreamFilter2&) = delete;

  // 0, -12 when no graph can be allocated, or FFmpeg's error.
  int configure(const std::string& description);
  // 0 or FFmpeg's error; -11 for an index beyond the inputs or a frame without data. A source that
  // has seen its end accepts (0).
  int add_frame(AVFrame* frame, int input);
  // Ends one input, so the graph goes on with the others.
  void add_eof(int input);
  // avfilter_graph_request_oldest's result; -1 without a graph.
  int request_oldest();
  // The sink's result; -1 without a sink. A stamped frame comes back in microseconds.
  int get_frame(AVFrame* frame);

  int input_count() const { return input_count_; }
  AVFilterGraph* graph() const { return graph_.get(); }

 protected:
  virtual int configure_input(AVFilterInOut* open_input, int index) = 0;
  virtual int configure_output(AVFilterInOut* open_output) = 0;
  // Puts a trim filter after (filter, pad) when a start or a duration is set; on success the trim
  // becomes the current filter.
  int insert_trim(AVFilterContext** filter, int* pad, const char* name);

  FilterGraphPtr graph_;
  AVFilterContext* sources_[kMaxInputs] = {nullptr, nullptr};
  AVFilterContext* sink_ = nullptr;
  int input_count_ = 0;
  int64_t trim_start_;
  int64_t trim_duration_;
};
