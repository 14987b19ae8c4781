#pragma once
// Owners of FFmpeg objects: each kind is freed by its own FFmpeg call, once, on every path.
// Use these instead of freeing by hand; `.release()` hands an object to code that frees it itself.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine_handles {

struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct OutputContextFree {
  void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
// An I/O context made with avio_alloc_context, with the buffer it holds at the time.
struct IoContextFree {
  void operator()(AVIOContext* context) const {
    if (context != nullptr) av_freep(&context->buffer);
    avio_context_free(&context);
  }
};
struct InputContextClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct FilterGraphFree {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct ResamplerFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

}  // namespace engine_handles

using FramePtr = std::unique_ptr<AVFrame, engine_handles::FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, engine_handles::PacketFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, engine_handles::CodecContextFree>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, engine_handles::OutputContextFree>;
using IoContextPtr = std::unique_ptr<AVIOContext, engine_handles::IoContextFree>;
using InputContextPtr = std::unique_ptr<AVFormatContext, engine_handles::InputContextClose>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, engine_handles::FilterGraphFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, engine_handles::ResamplerFree>;
using ScalerPtr = std::unique_ptr<SwsContext, engine_handles::ScalerFree>;
