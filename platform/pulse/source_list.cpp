#include "platform/pulse/source_list.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

#include "platform/guarded_call.h"

namespace qx::platform {
namespace {

// The listing's callbacks, in trace lines of a fault.
constexpr char kListingName[] = "PulseSourceList";

struct Listing {
  std::vector<CaptureSourceInfo> sources;
  bool done = false;
  bool failed = false;
};

void add_source(Listing* listing, const pa_source_info* info, int eol) {
  if (eol != 0 || info == nullptr) {
    listing->done = true;
    return;
  }
  CaptureSourceInfo entry;
  entry.name = info->name != nullptr ? info->name : "";
  entry.description = info->description != nullptr ? info->description : "";
  entry.is_monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  listing->sources.push_back(std::move(entry));
}

// libpulse calls back from its C code, which nothing may be thrown through: a fault is traced and
// fails the listing, which then finds no source.
void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (!run_traced(kListingName, [&] { add_source(listing, info, eol); })) listing->failed = true;
}

}  // namespace

std::vector<CaptureSourceInfo> list_capture_sources(int timeout_ms) {
  std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), &pa_mainloop_free);
  if (!loop) return {};
  std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), "palvo"), &pa_context_unref);
  if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return {};

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  Listing listing;
  pa_operation* operation = nullptr;
  // Short iterations, so that the deadline holds while the server stays silent.
  while (!listing.done && !listing.failed && std::chrono::steady_clock::now() < deadline) {
    const pa_context_state_t state = pa_context_get_state(context.get());
    if (!PA_CONTEXT_IS_GOOD(state)) break;
    if (state == PA_CONTEXT_READY && operation == nullptr) {
      operation = pa_context_get_source_info_list(context.get(), on_source, &listing);
      if (operation == nullptr) break;
    }
    pa_mainloop_prepare(loop.get(), 10000);
    pa_mainloop_poll(loop.get());
    pa_mainloop_dispatch(loop.get());
  }
  if (operation != nullptr) {
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
  pa_context_disconnect(context.get());
  if (!listing.done || listing.failed) listing.sources.clear();
  return listing.sources;
}

}  // namespace qx::platform
