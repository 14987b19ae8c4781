#pragma once
// Our crash dump ("crash_minidump.zip", not an archive despite its name). Little-endian, every
// number 64 bits unless stated:
//
//   header   8 bytes magic "PLVDUMP\0", u32 format version (1), u32 section count
//   section  u32 type, u32 zero, u64 payload length, payload, zero fill to a multiple of 8
//
//   type 1 signal     14 numbers: signal, si_code, si_errno, exception code, fault address
//                     (si_addr), exception address, process id, thread id, time (seconds since
//                     1970), instruction pointer, stack pointer, frame pointer, signal-sender
//                     pid, signal-sender uid
//   type 2 registers  u32 architecture (1 x86_64 general registers in ucontext order,
//                     2 aarch64 x0-x30, sp, pc, pstate), u32 count, count numbers
//   type 3 frames     raw code addresses, innermost first (the first is the faulting one;
//                     the others are return addresses)
//   type 4 maps       the text of /proc/self/maps at the time of the fault
//   type 5 stack      the stack's start address, then up to 64 KiB of memory from there
//
// Writing goes straight to a file descriptor without allocation (the fault handler); reading
// builds a CrashDump (the reporter and tests).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::net {

inline constexpr char kDumpMagic[8] = {'P', 'L', 'V', 'D', 'U', 'M', 'P', '\0'};
inline constexpr uint32_t kDumpVersion = 1;
inline constexpr size_t kDumpStackBytes = 65536;

enum DumpSection : uint32_t {
  kSectionSignal = 1,
  kSectionRegisters = 2,
  kSectionFrames = 3,
  kSectionMaps = 4,
  kSectionStack = 5,
};

enum DumpArchitecture : uint32_t { kArchX86_64 = 1, kArchAarch64 = 2 };

struct DumpSignal {
  uint64_t signal = 0;
  uint64_t si_code = 0;
  uint64_t si_errno = 0;
  uint64_t exception_code = 0;
  uint64_t fault_address = 0;
  uint64_t exception_address = 0;
  uint64_t pid = 0;
  uint64_t tid = 0;
  uint64_t time = 0;
  uint64_t instruction_pointer = 0;
  uint64_t stack_pointer = 0;
  uint64_t frame_pointer = 0;
  uint64_t sender_pid = 0;
  uint64_t sender_uid = 0;
};
static_assert(sizeof(DumpSignal) == 14 * 8, "the signal section is 14 numbers");

struct CrashDump {
  DumpSignal signal;
  uint32_t architecture = 0;
  std::vector<uint64_t> registers;
  std::vector<uint64_t> frames;
  std::string maps;
  uint64_t stack_start = 0;
  std::string stack;
};

// Writes the header and sections in order with write(2) straight from the given memory (an
// unreadable stack range is skipped, never faulted on). false when the descriptor refused bytes.
struct DumpParts {
  const DumpSignal* signal = nullptr;
  uint32_t architecture = 0;
  const uint64_t* registers = nullptr;
  uint32_t register_count = 0;
  const uint64_t* frames = nullptr;
  uint32_t frame_count = 0;
  const char* maps = nullptr;
  size_t maps_length = 0;
  uint64_t stack_start = 0;
  size_t stack_length = 0;
};
bool write_crash_dump(int fd, const DumpParts& parts);

// false for a wrong magic or version, or a section that runs past the end.
bool parse_crash_dump(const std::string& bytes, CrashDump& out);

}  // namespace qx::net
