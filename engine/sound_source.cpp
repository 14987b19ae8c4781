#include "engine/sound_source.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "engine/capture_events.h"
#include "framework/common/debug_trace.h"
#include "framework/system/guarded_thread.h"

namespace {

using qx::platform::CapturedChunk;
using qx::platform::steady_now_ns;

constexpr int kPollMs = 100;
// A reconnection must not hold a stop up for long; the first open may wait longer.
constexpr int kReconnectTimeoutMs = 1000;

}  // namespace

uint64_t SoundReturns::count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return count_;
}

void SoundReturns::wait_past(uint64_t seen, int64_t wait_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  announced_.wait_for(guard, std::chrono::milliseconds(wait_ms), [&] { return count_ != seen; });
}

uint64_t SoundReturns::announce() {
  uint64_t count = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    count = ++count_;
  }
  announced_.notify_all();
  return count;
}

CBaseSound::CBaseSound() : pause_event_(create_named_event(kCapturePauseEvent, true)) {}

CBaseSound::~CBaseSound() { join_reader(); }

int CBaseSound::open_default() {
  channels_ = sample_rate_ = bits_ = 0;
  return 0;
}

int CBaseSound::open(unsigned, unsigned, unsigned, int, const std::string&) {
  channels_ = sample_rate_ = bits_ = 0;
  return 0;
}

void CBaseSound::release() {
  channels_ = sample_rate_ = bits_ = 0;
  set_callback(nullptr, nullptr);
  lost_ = false;
  device_.clear();
}

void CBaseSound::get_format(unsigned& channels, unsigned& sample_rate, unsigned& bits) const {
  channels = channels_;
  sample_rate = sample_rate_;
  bits = bits_;
}

void CBaseSound::set_callback(SoundDataCallback callback, void* user) {
  std::lock_guard<std::mutex> guard(callback_lock_);
  callback_ = callback;
  user_ = user;
}

void CBaseSound::share_returns(SoundReturns* returns) { returns_ = returns != nullptr ? returns : &own_returns_; }

void CBaseSound::deliver(const void* data, int length, int64_t capture_ns) {
  std::lock_guard<std::mutex> guard(callback_lock_);
  if (callback_ != nullptr) callback_(data, length, capture_ns, user_);
}

bool CBaseSound::open_stream(const qx::platform::SampleFormat& wanted) {
  std::lock_guard<std::mutex> guard(stream_lock_);
  const bool opened = capture_.open(kind_, wanted, 3000, device_);
  server_unreachable_ = !opened && capture_.server_unreachable();
  if (!opened) return false;
  device_ = capture_.device();
  stream_format_ = capture_.format();
  lost_ = false;
  return true;
}

void CBaseSound::await_server(unsigned channels, unsigned sample_rate, unsigned bits) {
  channels_ = channels;
  sample_rate_ = sample_rate;
  bits_ = bits;
  stream_format_ = qx::platform::SampleFormat{static_cast<int>(channels), static_cast<int>(sample_rate),
                                              static_cast<int>(bits)};
  lost_ = true;
  next_attempt_ns_ = 0;
}

bool CBaseSound::set_delivering(bool started) {
  std::lock_guard<std::mutex> guard(stream_lock_);
  delivering_ = started;
  if (started) {
    was_lost_ = lost_.load();
    std::lock_guard<std::mutex> drain_guard(drain_lock_);
    handed_over_until_ = INT64_MIN;
  }
  // A lost source has no stream; the reader starts or corks the next one as asked.
  if (lost_) return true;
  if (started) capture_.flush();
  return capture_.set_corked(!started);
}

bool CBaseSound::drain(int64_t until_ns, int64_t deadline_ns) {
  std::unique_lock<std::mutex> guard(drain_lock_);
  // Capture times and the deadline are of the steady clock.
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadline_ns)};
  return drain_changed_.wait_until(guard, deadline,
                                   [&] { return handed_over_until_ >= until_ns || lost_ || stop_reading_; });
}

void CBaseSound::note_handed_over(int64_t until_ns) {
  {
    std::lock_guard<std::mutex> guard(drain_lock_);
    if (until_ns > handed_over_until_) handed_over_until_ = until_ns;
  }
  drain_changed_.notify_all();
}

void CBaseSound::wake_drain() {
  // Taking the lock orders the change before a waiter's next look at it.
  { std::lock_guard<std::mutex> guard(drain_lock_); }
  drain_changed_.notify_all();
}

int CBaseSound::next_chunks(std::vector<CapturedChunk>& chunks) {
  const bool running = pause_event_ == nullptr || pause_event_->wait(0) || pause_event_->wait(kPollMs);
  const int64_t read_from = steady_now_ns();
  if (running && paused_) resumed_at_ = read_from;
  paused_ = !running;
  // While paused the reader waits at the gate, not in the read, so it sees the resume at once.
  if (capture_.read(chunks, running ? kPollMs : 0) < 0) return -1;
  if (!running) return 0;
  const auto ends_by = [this](int64_t instant) {
    return [this, instant](const CapturedChunk& chunk) {
      return qx::platform::time_after(chunk.time_ns, chunk.bytes.size(), stream_format_) <= instant;
    };
  };
  // Sound of the paused stretch, read after the resume: the chunk under way at the resume is
  // kept whole and cut where it is placed.
  chunks.erase(std::remove_if(chunks.begin(), chunks.end(), ends_by(resumed_at_)), chunks.end());
  if (pause_event_ != nullptr && !pause_event_->wait(0)) {
    // The pause began during the read, however late this thread ran: only what was captured
    // before the read began is surely from before it.
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(), std::not_fn(ends_by(read_from))), chunks.end());
    paused_ = true;
  }
  return 1;
}

void CBaseSound::run_reader() {
  std::vector<CapturedChunk> chunks;
  while (!stop_reading_) {
    if (lost_) {
      try_reconnect();
      continue;
    }
    const int state = next_chunks(chunks);
    if (state < 0) {
      become_lost();
      continue;
    }
    if (state > 0)
      for (const CapturedChunk& chunk : chunks) hand_over(chunk);
    // Sound read while paused is dropped, and counts as handed over all the same.
    if (!chunks.empty())
      note_handed_over(qx::platform::time_after(chunks.back().time_ns, chunks.back().bytes.size(), stream_format_));
  }
  wake_drain();
}

void CBaseSound::become_lost() {
  {
    std::lock_guard<std::mutex> guard(stream_lock_);
    debug_trace("PALVO::Encoder::sound source %s lost: %s\n", device_.c_str(), capture_.error().c_str());
    server_unreachable_ = capture_.server_unreachable();
    capture_.close();
  }
  lost_ = true;
  was_lost_ = true;
  next_attempt_ns_ = steady_now_ns() + int64_t{kReconnectIntervalMs} * 1000000;
  // Only a source that comes back from now on wakes this one.
  returns_seen_ = returns_->count();
  wake_drain();
}

void CBaseSound::try_reconnect() {
  const int64_t now = steady_now_ns();
  const uint64_t returns = returns_->count();
  if (now < next_attempt_ns_ && returns == returns_seen_) {
    returns_->wait_past(returns_seen_, std::min<int64_t>((next_attempt_ns_ - now) / 1000000 + 1, kPollMs));
    return;
  }
  returns_seen_ = returns;
  next_attempt_ns_ = now + int64_t{kReconnectIntervalMs} * 1000000;
  std::lock_guard<std::mutex> guard(stream_lock_);
  if (stop_reading_) return;
  // The device first opened, and no other: a stream never records a source nobody chose.
  if (!capture_.open(kind_, stream_format_, kReconnectTimeoutMs, device_)) {
    server_unreachable_ = capture_.server_unreachable();
    return;
  }
  device_ = capture_.device();
  server_unreachable_ = false;
  if (delivering_) capture_.set_corked(false);
  lost_ = false;
  returns_seen_ = returns_->announce();
  debug_trace("PALVO::Encoder::sound source %s is back\n", device_.c_str());
}

void CBaseSound::start_reader() {
  join_reader();
  stop_reading_ = false;
  failed_ = false;
  // A fault ends this reader; the encoder thread sees it and ends the recording.
  reader_ = qx::utils::start_guarded_thread("sound_reader", [this] { read_data(); }, [this](const char*) {
    failed_ = true;
    stop_reading_ = true;
    wake_drain();
  });
}

void CBaseSound::join_reader() {
  stop_reading_ = true;
  wake_drain();
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}
