// The key observer on private X servers: presses typed with xdotool arrive as keysyms, with the
// server time the focused window, which still gets them, sees; a server without RECORD, or one
// that refuses to record, leaves one trace line and no thread.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include "platform/x11/key_observer.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/private_x_server.h"
#include "tests/support/test_env.h"

namespace qx::platform::x11 {
namespace {

using palvo::test::PrivateXServer;

// Another client of the server that records with each RECORD context as soon as it is made,
// while it lives: the server then refuses to record that context for anyone else (it is enabled
// already). Its own connection carries what it records.
class ContextTaker {
 public:
  ContextTaker() { taker_ = this; }
  ~ContextTaker() {
    taker_ = nullptr;
    // The context's owner has ended the recording (the observer is gone): the server answers again.
    if (data_ != nullptr) XCloseDisplay(data_);
  }
  ContextTaker(const ContextTaker&) = delete;
  ContextTaker& operator=(const ContextTaker&) = delete;

  bool took() const { return took_; }

  // Called by the creation below, on the creator's thread.
  static void take(Display* creator, XRecordContext context) {
    ContextTaker* taker = taker_.load();
    if (taker == nullptr || context == 0) return;
    XSync(creator, False);  // the context exists
    taker->data_ = XOpenDisplay(DisplayString(creator));
    // Returns once the server has begun to record for this connection.
    taker->took_ = taker->data_ != nullptr && XRecordEnableContextAsync(taker->data_, context, drop, nullptr) != 0;
  }

 private:
  static void drop(XPointer, XRecordInterceptData* data) { XRecordFreeData(data); }

  static inline std::atomic<ContextTaker*> taker_{nullptr};
  Display* data_ = nullptr;
  bool took_ = false;
};

class SeenKeys {
 public:
  KeyObserver::KeyPressed sink() {
    return [this](const ObservedPress& press) {
      std::lock_guard<std::mutex> lock(mutex_);
      presses_.push_back(press);
    };
  }
  // Waits until `count` keys arrived, then gives the keysyms of them all.
  std::vector<unsigned long> wait_for(size_t count) {
    std::vector<unsigned long> keysyms;
    for (const ObservedPress& press : wait_for_presses(count)) keysyms.push_back(press.keysym);
    return keysyms;
  }
  std::vector<ObservedPress> wait_for_presses(size_t count) {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (presses_.size() >= count) return presses_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return presses_;
  }

 private:
  std::mutex mutex_;
  std::vector<ObservedPress> presses_;
};

TEST(KeyObserver, SeesPressesOfTheWholeDisplayWithModifiersApplied) {
  PrivateXServer server;
  SeenKeys seen;
  KeyObserver observer(seen.sink());
  ASSERT_TRUE(observer.running());
  ASSERT_EQ(std::system("xdotool key F9 a shift+b Escape"), 0);
  // Shift itself is a press too.
  EXPECT_EQ(seen.wait_for(5), (std::vector<unsigned long>{XK_F9, XK_a, XK_Shift_L, XK_B, XK_Escape}));
}

TEST(KeyObserver, TheFocusedWindowStillGetsTheKeysAtTheTimeObserved) {
  PrivateXServer server;
  XDisplay display;
  Display* d = display.get();
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(d, window, KeyPressMask);
  XMapRaised(d, window);
  XSync(d, False);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XSync(d, False);

  SeenKeys seen;
  KeyObserver observer(seen.sink());
  ASSERT_TRUE(observer.running());
  ASSERT_EQ(std::system("xdotool key F10"), 0);
  const std::vector<ObservedPress> observed = seen.wait_for_presses(1);
  ASSERT_EQ(observed.size(), 1u);
  EXPECT_EQ(observed[0].keysym, static_cast<unsigned long>(XK_F10));

  Time received = CurrentTime;
  for (int i = 0; i < 300 && received == CurrentTime; ++i) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_F10) received = event.xkey.time;
    }
    if (received == CurrentTime) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(received, static_cast<Time>(CurrentTime)) << "the focused window got no F10";
  EXPECT_EQ(observed[0].server_time, received);
}

// A fault on the observer's thread, in the owner's handler or where the X library calls back
// (memory running out as the press is kept), is traced and ends the observing; the program goes
// on.
TEST(KeyObserver, AFaultEndsTheObservingLoudly) {
  struct Case {
    const char* where;
    bool handler_throws;
    const char* what;
  };
  const Case cases[] = {
      {"the owner's handler", true, "the handler failed"},
      {"the record callback", false, "std::bad_alloc"},
  };
  PrivateXServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    if (!c.handler_throws && !palvo::test::FailingAllocations::available()) continue;
    palvo::test::TraceCapture trace;
    SeenKeys seen;
    KeyObserver observer([&](const ObservedPress& press) {
      if (c.handler_throws) throw std::runtime_error("the handler failed");
      seen.sink()(press);
    });
    ASSERT_TRUE(observer.running());
    // The observer's thread is the only other one here; it allocates first to keep the press.
    std::optional<palvo::test::FailingAllocations> out_of_memory;
    if (!c.handler_throws)
      out_of_memory.emplace(palvo::test::AllocationFault{palvo::test::AllocationFault::Thread::others});
    ASSERT_EQ(std::system("xdotool key F9"), 0);
    for (int i = 0; i < 1000 && observer.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(observer.running());
    if (out_of_memory) EXPECT_EQ(out_of_memory->failed(), 1);
    EXPECT_NE(trace.text().find(std::string("PALVO::THREAD::KeyObserver failed: ") + c.what + "\n"), std::string::npos)
        << trace.text();
    EXPECT_TRUE(seen.wait_for(0).empty());
  }
}

TEST(KeyObserver, WithoutRecordOneTraceLineAndNoThread) {
  PrivateXServer server("1280x720x24", "RECORD");
  palvo::test::TraceCapture trace;
  SeenKeys seen;
  KeyObserver first(seen.sink());
  KeyObserver second(seen.sink());
  EXPECT_FALSE(first.running());
  EXPECT_FALSE(second.running());
  int lines = 0;
  for (const std::string& line : trace.lines())
    if (line.find("no RECORD extension") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}

// The server refuses to record (another client records with the observer's context): the start
// does not wait for the start of the data, one trace line tells, and no thread observes.
TEST(KeyObserver, ARefusalOfTheServerEndsTheStartWithOneTraceLine) {
  PrivateXServer server;
  palvo::test::TraceCapture trace;
  ContextTaker taker;
  SeenKeys seen;
  const auto start = std::chrono::steady_clock::now();
  {
    KeyObserver observer(seen.sink());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(taker.took());
    EXPECT_FALSE(observer.running());
    // A hang check: a start that missed the refusal would wait 5 s for the data.
    EXPECT_LT(took.count(), 3.0);
  }
  int lines = 0;
  for (const std::string& line : trace.lines())
    if (line.find("refused to record the keys, no global hotkeys") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1) << trace.text();
  EXPECT_EQ(trace.text().find("X11::error"), std::string::npos) << trace.text();
}

TEST(KeyObserver, NoDisplayObservesNothing) {
  SeenKeys seen;
  KeyObserver observer(seen.sink(), ":999");
  EXPECT_FALSE(observer.running());
}

}  // namespace
}  // namespace qx::platform::x11

// Every RECORD context this program makes goes through here: a ContextTaker, while one lives,
// records with it before its maker can.
extern "C" XRecordContext XRecordCreateContext(Display* display, int datum_flags, XRecordClientSpec* clients,
                                              int nclients, XRecordRange** ranges, int nranges) {
  using Create = XRecordContext (*)(Display*, int, XRecordClientSpec*, int, XRecordRange**, int);
  static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "XRecordCreateContext"));
  const XRecordContext context = create(display, datum_flags, clients, nclients, ranges, nranges);
  qx::platform::x11::ContextTaker::take(display, context);
  return context;
}
