// The display and the sound server that scripts/test.sh starts are reachable, so the tests of
// later layers can rely on them.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <X11/Xlib.h>
#include <pulse/pulseaudio.h>

namespace {

TEST(TestServices, DisplayOpens) {
  const char* display_name = std::getenv("DISPLAY");
  ASSERT_NE(display_name, nullptr) << "DISPLAY is not set: run the tests through scripts/test.sh";
  Display* display = XOpenDisplay(display_name);
  ASSERT_NE(display, nullptr) << "cannot open display " << display_name;
  EXPECT_GT(DisplayWidth(display, DefaultScreen(display)), 0);
  EXPECT_EQ(DefaultDepth(display, DefaultScreen(display)), 24);
  XCloseDisplay(display);
}

struct ServerQuery {
  pa_threaded_mainloop* loop = nullptr;
  std::string default_sink;
  std::string default_source;
  bool done = false;
};

TEST(TestServices, SoundServerHasTheTestSinkAndSource) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "PULSE_SERVER is not set: run through scripts/test.sh";
  ServerQuery query;
  query.loop = pa_threaded_mainloop_new();
  ASSERT_NE(query.loop, nullptr);
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(query.loop), "palvo-test");
  pa_context_set_state_callback(
      context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
      query.loop);
  ASSERT_EQ(pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr), 0);
  pa_threaded_mainloop_lock(query.loop);
  ASSERT_EQ(pa_threaded_mainloop_start(query.loop), 0);
  pa_context_state_t state;
  while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
    pa_threaded_mainloop_wait(query.loop);
  ASSERT_EQ(state, PA_CONTEXT_READY) << pa_strerror(pa_context_errno(context));

  pa_operation* op = pa_context_get_server_info(
      context,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* q = static_cast<ServerQuery*>(data);
        if (info && info->default_sink_name) q->default_sink = info->default_sink_name;
        if (info && info->default_source_name) q->default_source = info->default_source_name;
        q->done = true;
        pa_threaded_mainloop_signal(q->loop, 0);
      },
      &query);
  while (!query.done) pa_threaded_mainloop_wait(query.loop);
  pa_operation_unref(op);
  pa_context_disconnect(context);
  pa_context_unref(context);
  pa_threaded_mainloop_unlock(query.loop);
  pa_threaded_mainloop_stop(query.loop);
  pa_threaded_mainloop_free(query.loop);

  EXPECT_EQ(query.default_sink, "rec");
  EXPECT_EQ(query.default_source, "mic");
}

}  // namespace
