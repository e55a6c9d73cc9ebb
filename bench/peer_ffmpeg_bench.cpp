// Peer: an FFmpeg libavfilter graph on the side-by-side frame of the same two
// eyes. "field=type=top" keeps rows 0, 2, 4, ... (a stride change, no copy)
// and "stereo3d=in=sbsl:out=ab2l" writes the halves above each other, left
// first; stereo3d alone would write a full-height frame for each eye.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstring>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"

namespace {

// BGRA has the memory layout of X8R8G8B8 (B, G, R, then the unused byte).
constexpr AVPixelFormat kPixelFormat = AV_PIX_FMT_BGRA;
constexpr char kSqueezeGraph[] = "field=type=top,stereo3d=in=sbsl:out=ab2l";

struct SqueezeGraph {
  AVFilterGraph* graph;
  AVFilterContext* source;
  AVFilterContext* sink;
};

void FreeGraph(SqueezeGraph& g) { avfilter_graph_free(&g.graph); }

// Builds buffer -> field -> stereo3d -> buffersink for side-by-side frames of
// twice `size`'s width. Fails when the graph needs a format conversion, which
// would no longer be the same work.
bool BuildGraph(FrameSize size, SqueezeGraph* g) {
  *g = SqueezeGraph{avfilter_graph_alloc(), nullptr, nullptr};
  if (g->graph == nullptr) return false;
  char arguments[160];
  std::snprintf(arguments, sizeof arguments,
                "video_size=%ux%u:pix_fmt=%d:time_base=1/60:pixel_aspect=1/1", size.width * 2,
                size.height, static_cast<int>(kPixelFormat));
  if (avfilter_graph_create_filter(&g->source, avfilter_get_by_name("buffer"), "in", arguments,
                                   nullptr, g->graph) < 0 ||
      avfilter_graph_create_filter(&g->sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, g->graph) < 0) {
    return false;
  }
  const AVPixelFormat sinkFormats[] = {kPixelFormat, AV_PIX_FMT_NONE};
  if (av_opt_set_int_list(g->sink, "pix_fmts", sinkFormats, AV_PIX_FMT_NONE,
                          AV_OPT_SEARCH_CHILDREN) < 0) {
    return false;
  }
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  outputs->name = av_strdup("in");
  outputs->filter_ctx = g->source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = g->sink;
  const int parsed = avfilter_graph_parse_ptr(g->graph, kSqueezeGraph, &inputs, &outputs, nullptr);
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (parsed < 0 || avfilter_graph_config(g->graph, nullptr) < 0) return false;
  // buffer, field, stereo3d, buffersink: anything more is an inserted scaler.
  return g->graph->nb_filters == 4;
}

// The side-by-side frame: left eye in the left half, right eye in the right.
AVFrame* CreateSideBySideFrame(FrameSize size) {
  AVFrame* frame = av_frame_alloc();
  frame->format = kPixelFormat;
  frame->width = static_cast<int>(size.width * 2);
  frame->height = static_cast<int>(size.height);
  if (av_frame_get_buffer(frame, 64) < 0) {
    av_frame_free(&frame);
    return nullptr;
  }
  const int32_t pitch = frame->linesize[0];
  FillEye(frame->data[0], pitch, size, 0);
  FillEye(frame->data[0] + size_t{size.width} * 4, pitch, size, 1);
  return frame;
}

// Pushes one frame through the graph and takes the squeezed frame out.
bool Squeeze(SqueezeGraph& g, AVFrame* sideBySide, AVFrame* squeezed, int64_t pts) {
  sideBySide->pts = pts;
  if (av_buffersrc_add_frame_flags(g.source, sideBySide, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
    return false;
  }
  return av_buffersink_get_frame(g.sink, squeezed) >= 0;
}

void BenchFfmpeg(benchmark::State& state, FrameSize size) {
  SqueezeGraph g{};
  AVFrame* sideBySide = CreateSideBySideFrame(size);
  AVFrame* squeezed = av_frame_alloc();
  int64_t pts = 0;
  if (sideBySide == nullptr || !BuildGraph(size, &g)) {
    state.SkipWithError("the FFmpeg squeeze graph could not be built without a conversion");
  } else if (!Squeeze(g, sideBySide, squeezed, pts++) ||
             squeezed->width != static_cast<int>(size.width) ||
             squeezed->height != static_cast<int>(size.height) || !PluginSqueezeMatches(size) ||
             FirstWrongSqueezedRow(squeezed->data[0], squeezed->linesize[0], size, 0) != -1) {
    state.SkipWithError("FFmpeg and the plug-in do not squeeze the same rows");
  }
  av_frame_unref(squeezed);
  for (auto _ : state) {
    if (!Squeeze(g, sideBySide, squeezed, pts++)) {
      state.SkipWithError("the FFmpeg squeeze graph stopped");
      break;
    }
    av_frame_unref(squeezed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel(MemcpyReference(size));
  av_frame_free(&squeezed);
  av_frame_free(&sideBySide);
  FreeGraph(g);
}

}  // namespace

void RegisterFfmpegBenchmarks() {
  av_log_set_level(AV_LOG_ERROR);
  for (const FrameSize size : kFrameSizes) {
    RegisterCase("peer_ffmpeg/" + SizeName(size), BenchFfmpeg, size);
  }
}
