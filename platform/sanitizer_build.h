#pragma once
// PALVO_SANITIZER_BUILD is 1 in builds with a sanitizer runtime that intercepts thread creation
// and signal handling itself; code that puts its own functions in front of the C library's
// stands aside there.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PALVO_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PALVO_SANITIZER_BUILD 1
#endif
#endif

#ifndef PALVO_SANITIZER_BUILD
#define PALVO_SANITIZER_BUILD 0
#endif
