#include "framework/common/log_manager.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include <boost/asio/post.hpp>

#include "framework/common/debug_trace.h"
#include "framework/common/time_text.h"
#include "platform/thread_times.h"
#include "platform/trace_sink.h"

namespace qx::common {

Log_Manager::~Log_Manager() { fini(); }

int Log_Manager::init(int, void*) {
  if (state() != FINISHED) return 0;
  set_state(INITIALIZING);
  set_name("log");
  {
    std::lock_guard<std::mutex> guard(output_lock_);
    if (!file_path_.empty() && (outputs_.load() & FILE)) open_file_locked();
  }
  set_state(INITIALIZED);
  return 0;
}

int Log_Manager::fini() {
  writer_.store(nullptr);
  std::lock_guard<std::mutex> guard(output_lock_);
  if (file_.is_open()) file_.close();
  return 0;
}

int Log_Manager::spare() { return 0; }

void Log_Manager::configure(int outputs, int prefix_flags, int level_mask, const std::string& file_path,
                            uint64_t rotate_bytes) {
  std::lock_guard<std::mutex> guard(output_lock_);
  if (file_.is_open()) file_.close();
  file_path_ = file_path;
  file_bytes_ = 0;
  rotate_bytes_ = rotate_bytes;
  memory_.clear();
  outputs_.store(outputs);
  prefix_flags_.store(prefix_flags);
  level_mask_.store(level_mask);
  if (!file_path_.empty() && (outputs & FILE)) open_file_locked();
}

void Log_Manager::attach_writer(boost::asio::io_context* writer) { writer_.store(writer); }

const char* Log_Manager::level_name(int level) {
  switch (level) {
    case LM_DEBUG: return "debg";
    case LM_INFO: return "info";
    case LM_WARNING: return "warn";
    case LM_ERROR: return "erro";
    default: return "unkown";
  }
}

std::string Log_Manager::level_mask_text(int mask) {
  std::string text;
  if (mask & LM_DEBUG) text += "|LM_DEBUG|";
  if (mask & LM_INFO) text += "|LM_INFO|";
  if (mask & LM_WARNING) text += "|LM_WARNING|";
  if (mask & LM_ERROR) text += "|LM_ERROR|";
  return text;
}

std::string Log_Manager::outputs_text(int outputs) {
  static const struct {
    int bit;
    const char* text;
  } names[] = {{STDOUT, "|STDOUT|"}, {FILE, "|FILE|"},       {MEM, "|MEM|"},
               {SYSLOG, "|SYSLOG|"}, {DEBUGER, "|DEBUGER|"}, {DEBUG_SERVER, "|DEBUG_SERVER|"},
               {CUSTOM, "|CUSTOM|"}};
  std::string text;
  for (const auto& n : names)
    if (outputs & n.bit) text += n.text;
  return text;
}

int Log_Manager::log(int level, const char* format, ...) {
  if ((level & level_mask_.load(std::memory_order_relaxed)) == 0) return -1;

  std::string line;
  const int prefix_flags = prefix_flags_.load();
  if (prefix_flags != 0 && (level & NO_PREFIX) == 0) {
    std::string items;
    auto add = [&items](const std::string& item) {
      if (!items.empty()) items += ' ';
      items += item;
    };
    if (prefix_flags & PREFIX_LEVEL) add(level_name(level & 0xF));
    if (prefix_flags & PREFIX_TIME) add(current_time_text());
    if (prefix_flags & PREFIX_THREAD) add(std::to_string(platform::current_thread_id()));
    line = "[" + items + "] ";
  }

  // Up to 2047 characters fit the stack buffer; a longer text is formatted again at its full size.
  char buffer[2048];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0 && static_cast<size_t>(n) < sizeof buffer) {
    line.append(buffer, static_cast<size_t>(n));
  } else if (n > 0) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    line.append(big.data(), static_cast<size_t>(n));
  }
  va_end(again);

  boost::asio::io_context* writer = writer_.load();
  if ((outputs_.load() & WRITER) && writer != nullptr) {
    boost::asio::post(*writer, [this, line, level] { write_line(line, level); });
  } else {
    write_line(line, level);
  }
  return 0;
}

void Log_Manager::write_line(const std::string& line, int level) {
  const int outputs = outputs_.load();
  if (outputs & STDOUT) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  if (level & STDOUT_ONLY) return;
  if (outputs & DEBUGER) platform::trace_write(line);
  if ((outputs & (FILE | MEM)) == 0) return;

  std::lock_guard<std::mutex> guard(output_lock_);
  if (outputs & FILE) {
    try {
      if (file_.is_open()) {
        file_.write(line.data(), static_cast<std::streamsize>(line.size()));
        file_.flush();
        file_bytes_ += line.size();
        if (file_bytes_ >= rotate_bytes_) rotate_locked();
      }
    } catch (...) {
      debug_trace("Log_Manager: a line was not written to the log file: %s\n", current_exception_text().c_str());
    }
  }
  if (outputs & MEM) {
    try {
      memory_ += line;
      if (memory_.size() > kWindowLimit) memory_ = memory_.substr(kWindowCut, kWindowLimit + 1);
    } catch (...) {
      debug_trace("Log_Manager: a line was not kept in memory: %s\n", current_exception_text().c_str());
    }
  }
}

std::string Log_Manager::window_text() {
  boost::asio::io_context* writer = writer_.load();
  if ((outputs_.load() & WRITER) && writer != nullptr) {
    auto result = std::make_shared<std::string>();
    {
      std::lock_guard<std::mutex> guard(window_lock_);
      window_done_ = false;
    }
    boost::asio::post(*writer, [this, result] {
      {
        std::lock_guard<std::mutex> guard(output_lock_);
        *result = memory_;
      }
      std::lock_guard<std::mutex> guard(window_lock_);
      window_done_ = true;
      window_cv_.notify_all();
    });
    std::unique_lock<std::mutex> guard(window_lock_);
    if (window_cv_.wait_for(guard, std::chrono::microseconds(1000000), [this] { return window_done_; }))
      window_copy_ = *result;
    return window_copy_;
  }
  std::lock_guard<std::mutex> guard(output_lock_);
  std::lock_guard<std::mutex> window_guard(window_lock_);
  window_copy_ = memory_;
  return window_copy_;
}

int Log_Manager::open_file_locked() {
  if (file_.is_open()) return 0;
  try {
    file_.open(file_path_, (outputs_.load() & APPEND) ? std::ios::out | std::ios::app
                                                        : std::ios::out | std::ios::trunc);
  } catch (...) {
    std::cerr << "open log file error: " << file_path_ << std::endl;
    return -1;
  }
  return 0;
}

std::string Log_Manager::numbered_path(int n) const {
  return n == 0 ? file_path_ : file_path_ + "." + std::to_string(n);
}

void Log_Manager::rotate_locked() {
  file_.close();
  std::remove(numbered_path(9).c_str());
  for (int n = 9; n >= 0; --n) {
    if (::access(numbered_path(n).c_str(), F_OK) == 0)
      std::rename(numbered_path(n).c_str(), numbered_path(n + 1).c_str());
  }
  file_bytes_ = 0;
  open_file_locked();
}

}  // namespace qx::common
