#pragma once
// What a test can rely on in this build. Under the thread sanitizer every thread runs many times
// slower, so wall-clock numbers (frame counts, byte rates, gaps) mean nothing there and tests check
// what was recorded, not when; its runtime also opens descriptors of its own when the first
// threads start.

namespace palvo::test {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr bool kTimingIsMeasurable = !kThreadSanitizer;

}  // namespace palvo::test
