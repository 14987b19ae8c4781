#include "engine/sound_source.h"

CBaseSound::CBaseSound() : pause_event_(create_named_event(std::string("Palvo_CapturePause"), true)) {}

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

void CBaseSound::deliver(const void* data, int length) {
  std::lock_guard<std::mutex> guard(callback_lock_);
  if (callback_ != nullptr) callback_(data, length, user_);
}

int CBaseSound::next_chunk(qx::platform::PulseCapture& capture, std::vector<uint8_t>& chunk, size_t max_bytes) {
  constexpr int kPollMs = 100;
  const bool running = pause_event_ == nullptr || pause_event_->wait(0) || pause_event_->wait(kPollMs);
  if (running && paused_) capture.flush();
  paused_ = !running;
  const int n = capture.read(chunk, max_bytes, running ? kPollMs : 10);
  if (n < 0) {
    failed_ = true;
    return -1;
  }
  return running ? n : 0;
}

void CBaseSound::start_reader() {
  join_reader();
  stop_reading_ = false;
  reader_ = std::thread([this] { read_data(); });
}

void CBaseSound::join_reader() {
  stop_reading_ = true;
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}
