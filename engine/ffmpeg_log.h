#pragma once
// FFmpeg's own messages (encoder settings and statistics, muxer warnings, errors) belong in the
// diagnostic trace beside ours, not on the terminal of a user who started the recorder from one.

// From now on, every FFmpeg message that FFmpeg's log level lets through (warnings and errors
// always, its informational lines too at the default level) goes to the trace as whole lines
// beginning "PALVO::FFmpeg::"; nothing goes to stderr unless the trace itself is sent there.
// Safe from any thread; call it once, before the first recording.
void send_ffmpeg_log_to_trace();
