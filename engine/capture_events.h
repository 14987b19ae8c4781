#pragma once
// The named events by which the recording's threads wake one another. The main window's
// recording session (app/recording_session.cpp) creates them first, as the window is built, so
// their reset modes hold for every later opener; the engine, its sound sources, the control bar's
// clock and the benchmarks open them by these names.
//
//   grab:  the engine's frame clock asks the grab thread for a picture, once a tick (auto reset).
//   ready: the grab thread has handed the picture over, or none will come (auto reset).
//   pause: the pause gate, set while recording and reset while paused (manual reset); the grab
//          thread, the encoder thread, the sound sources and the elapsed clock wait on it.

inline constexpr char kCaptureGrabEvent[] = "Palvo_CaptureGrap";
inline constexpr char kCaptureReadyEvent[] = "Palvo_CaptureReady";
inline constexpr char kCapturePauseEvent[] = "Palvo_CapturePause";
