#include "engine/ffmpeg_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "framework/common/debug_trace.h"
#include "platform/guarded_call.h"

namespace {

constexpr char kTag[] = "PALVO::FFmpeg::";
// Whoever FFmpeg logs from (its codecs' threads among them), in trace lines of a fault.
constexpr char kLogName[] = "FFmpegLog";
// The longest line, its line end included, that fits one trace line after the tag.
constexpr size_t kLongestLine = 1023 - (sizeof kTag - 1);

// FFmpeg sends some lines in several calls (its statistics, for one), and its threads log at the
// same time: each thread gathers its pieces here and traces a line once it is whole.
thread_local std::string t_line;
// FFmpeg keeps this up to date: set when the last piece ended its line, so that the next one
// starts with the sender's name.
thread_local int t_line_begins = 1;
// The rest of a line that a fault dropped is dropped too.
thread_local bool t_dropping = false;

void gather(void* object, int level, const char* format, va_list args) {
  // The bits above the lowest byte may carry a colour for FFmpeg's own terminal output.
  if ((level >= 0 ? level & 0xff : level) > av_log_get_level()) return;
  // FFmpeg's own routine formats its message (its format strings are its own business) and puts
  // the sender ("[libx264 @ 0x...]") in front of a line's first piece.
  char piece[1024];
  const int length = av_log_format_line2(object, level, format, args, piece, sizeof piece, &t_line_begins);
  if (length < 0) return;
  if (t_dropping) {
    t_dropping = t_line_begins == 0;
    return;
  }
  t_line.append(piece, std::min(static_cast<size_t>(length), sizeof piece - 1));
  if (t_line.empty() || (t_line_begins == 0 && t_line.size() < kLongestLine)) return;
  // Whole, or too long: a line cut here ends here, and the next message starts a line of its own.
  if (t_line.size() > kLongestLine) t_line.resize(kLongestLine);
  if (t_line.back() != '\n') {
    if (t_line.size() == kLongestLine) t_line.pop_back();
    t_line += '\n';
    t_line_begins = 1;
  }
  debug_trace("%s%s", kTag, t_line.c_str());
  t_line.clear();
}

// FFmpeg calls this from its C code, which nothing may be thrown through: a fault is traced and
// drops the line under way, up to its end.
void to_trace(void* object, int level, const char* format, va_list args) {
  if (qx::platform::run_traced(kLogName, [&] { gather(object, level, format, args); })) return;
  t_line.clear();
  t_dropping = t_line_begins == 0;
}

}  // namespace

void send_ffmpeg_log_to_trace() {
  av_log_set_callback(&to_trace);
}
