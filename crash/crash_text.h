#pragma once
// The pieces of the crash text and the crash info, built by the fault handler into fixed
// blocks: only async-signal-safe work here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crash/signal_safe_text.h"

namespace qx::net {

// What the handler knows about one fault.
struct CrashFacts {
  bool has_record = false;  // false for a signal sent by a process: no code, no address
  uint32_t code = 0;
  uint64_t address = 0;  // the faulting instruction
  const uint64_t* frames = nullptr;
  int frame_count = 0;
  const char* maps = nullptr;
  size_t maps_length = 0;
  int64_t now = 0;  // seconds since 1970
};

// What install prepared for the handler.
struct CrashSetting {
  const char* exe_path = "";
  const char* user_name = "";
  int os_numbers[4] = {0, 0, 0, 0};
  const char* os_text = "";
  int64_t utc_offset = 0;  // seconds east of UTC
  const std::vector<std::string>* trigger_modules = nullptr;
  const char* extra = nullptr;  // the flattened extra lines
  size_t extra_length = 0;
};

// One line per frame: "ADDRESS (module): : " with the address as 16 upper-case hex digits.
void append_stack_section(FixedText& text, const CrashFacts& facts);
// The rest of the crash text after the stack section, and the crash info.
void write_crash_log(FixedText& text, FixedText& info, const CrashFacts& facts, const CrashSetting& setting);
// Index of the first module named between the parentheses of one of the first 99 lines; -1.
int find_trigger_index(const char* text, size_t length, const std::vector<std::string>& modules);

}  // namespace qx::net
