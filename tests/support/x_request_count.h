#pragma once
// The requests of one kind that one client sends to the X server while this lives, as the server
// itself sees them through the RECORD extension: for tests that show what a program asks the
// server, and how often, while the user does something.

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace palvo::test {

class XRequestCount {
 public:
  // `client`: a resource of the client (one of its windows); `major_opcode`: the kind of request
  // (X_QueryTree ...). Counting has begun once this returns, unless started() says otherwise.
  XRequestCount(unsigned long client, unsigned char major_opcode) {
    control_ = XOpenDisplay(nullptr);
    data_ = XOpenDisplay(nullptr);
    if (control_ == nullptr || data_ == nullptr) return;
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return;
    range->core_requests.first = major_opcode;
    range->core_requests.last = major_opcode;
    XRecordClientSpec spec = client;
    context_ = XRecordCreateContext(control_, 0, &spec, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    if (context_ == 0) return;
    // The data connection stays in the server's answer to the enabling until the context is
    // disabled, and hands each recorded request to `take` meanwhile.
    reader_ = std::thread(
        [this] { XRecordEnableContext(data_, context_, &XRequestCount::take, reinterpret_cast<XPointer>(this)); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~XRequestCount() {
    stop();
    if (context_ != 0) XRecordFreeContext(control_, context_);
    if (data_ != nullptr) XCloseDisplay(data_);
    if (control_ != nullptr) XCloseDisplay(control_);
  }
  XRequestCount(const XRequestCount&) = delete;
  XRequestCount& operator=(const XRequestCount&) = delete;

  bool started() const { return started_; }

  // Ends the counting: the requests the server took from the client up to now.
  int stop() {
    if (reader_.joinable()) {
      XRecordDisableContext(control_, context_);
      XSync(control_, False);
      reader_.join();
    }
    return count_;
  }

 private:
  static void take(XPointer self, XRecordInterceptData* data) {
    auto* counter = reinterpret_cast<XRequestCount*>(self);
    if (data->category == XRecordStartOfData) counter->started_ = true;
    if (data->category == XRecordFromClient) ++counter->count_;
    XRecordFreeData(data);
  }

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  std::thread reader_;
  std::atomic<bool> started_{false};
  std::atomic<int> count_{0};
};

}  // namespace palvo::test
