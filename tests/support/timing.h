#pragma once
// Whether wall-clock numbers (frame counts, byte rates, gaps) mean anything in this build: under
// the thread sanitizer every thread runs many times slower, so tests then check what was
// recorded, not when.

namespace palvo::test {

#if defined(__SANITIZE_THREAD__)
constexpr bool kTimingIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kTimingIsMeasurable = false;
#else
constexpr bool kTimingIsMeasurable = true;
#endif
#else
constexpr bool kTimingIsMeasurable = true;
#endif

}  // namespace palvo::test
