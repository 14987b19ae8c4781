#pragma once
// The local accelerator's 4096-byte shared block: its layout (shared with another process, so
// offsets and widths are fixed), the process-wide block record with its queries and setters, and
// the small helpers around it. The block lives in shared memory of the user's session ("shmFrelkPeer",
// 0600). When the accelerator is not running, the first reader creates it and fills it from the
// accelerator's registry values so the peer id is available anyway.
//
// It sits in the identity library (beside the peer ids it holds) but keeps the namespace its
// callers know.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/identity/peer_id.h"
#include "framework/text/version.h"
#include "platform/shared_memory.h"

namespace qx::common {

// Byte offsets and widths of the block. Integers are little-endian; "wide" texts are UTF-16LE.
namespace peer_layout {
constexpr size_t kSize = 4096;
constexpr size_t kHeartbeat = 0;       // int64, seconds since 1970
constexpr size_t kFlags = 8;           // int32; low 4 bits: the local port may be used
constexpr size_t kSecondPort = 14;     // uint16
constexpr size_t kLocalPort = 16;      // uint16
constexpr size_t kVersion = 18;        // Version (4 x uint16)
constexpr size_t kOwnerPid = 26;       // int32; 0 = not filled
constexpr size_t kBlockSize = 30;      // int32; 4096 once initialised
constexpr size_t kWriterPid = 34;      // int64
constexpr size_t kActiveCount = 46;    // int32
constexpr size_t kFirstTotal = 50;     // int64
constexpr size_t kSecondTotal = 58;    // int64
constexpr size_t kTotalsValue = 66;    // int32
constexpr size_t kValue70 = 70;        // int32
constexpr size_t kValue74 = 74;        // int32
constexpr size_t kInfo = 78;           // uint16 at 78, int32 at 80, int32 at 84
constexpr size_t kPeerId = 88;         // 20 bytes
constexpr size_t kPeerVersion = 108;   // Version
constexpr size_t kRemoteAddress = 116; // Version layout, one octet per part
constexpr size_t kRemotePort = 124;    // uint16
constexpr size_t kCmcIdentifier = 172; // narrow list, 128 bytes
constexpr size_t kCmcPath = 300;       // wide text, 520 bytes
constexpr size_t kTime820 = 820;       // int64
constexpr size_t kPairFirst = 828;     // uint16
constexpr size_t kPairSecond = 834;    // uint16
constexpr size_t kParts836 = 836;      // Version layout
constexpr size_t kPacHint = 974;       // int32
constexpr size_t kPacFormat = 978;     // narrow list, 32 bytes
constexpr size_t kPacDomain = 1010;    // narrow list, 256 bytes
constexpr size_t kPacDomainRefuse = 1266;  // narrow list, 256 bytes
constexpr size_t kStubHint = 1522;     // int32
constexpr size_t kStubLastStart = 1526;  // int32, seconds since 1970 (low 32 bits)
constexpr size_t kStubInterval = 1530; // int32, seconds
constexpr size_t kFilledBySystem = 1534;  // int32
constexpr size_t kTmPath = 1538;       // wide text, 648 bytes
constexpr size_t kShortText2 = 2186;   // narrow text, 32 bytes
constexpr size_t kShortText = 2218;    // narrow text, 32 bytes
constexpr size_t kUrlDispatchType = 2254;  // int32
constexpr size_t kPlayerPath = 2258;   // wide text, 1838 bytes

constexpr size_t kCmcIdentifierLimit = 126;
constexpr size_t kPacFormatLimit = 30;
constexpr size_t kPacDomainLimit = 254;
constexpr size_t kShortTextLimit = 30;
constexpr size_t kShortTextWidth = 32;
constexpr size_t kPathUnits = 260;  // units the system writes to a wide field, terminator included

static_assert(kHeartbeat + 8 == kFlags && kFlags + 4 + 2 == kSecondPort && kSecondPort + 2 == kLocalPort);
static_assert(kLocalPort + 2 == kVersion && kVersion + 8 == kOwnerPid && kOwnerPid + 4 == kBlockSize);
static_assert(kBlockSize + 4 == kWriterPid && kWriterPid + 8 + 4 == kActiveCount);
static_assert(kActiveCount + 4 == kFirstTotal && kFirstTotal + 8 == kSecondTotal && kSecondTotal + 8 == kTotalsValue);
static_assert(kTotalsValue + 4 == kValue70 && kValue70 + 4 == kValue74 && kValue74 + 4 == kInfo);
static_assert(kInfo + 10 == kPeerId && kPeerId + 20 == kPeerVersion && kPeerVersion + 8 == kRemoteAddress);
static_assert(kRemoteAddress + 8 == kRemotePort && kRemotePort + 2 + 46 == kCmcIdentifier);
static_assert(kCmcIdentifier + 128 == kCmcPath && kCmcPath + 520 == kTime820 && kTime820 + 8 == kPairFirst);
static_assert(kPairFirst + 2 + 4 == kPairSecond && kPairSecond + 2 == kParts836 && kParts836 + 8 + 130 == kPacHint);
static_assert(kPacHint + 4 == kPacFormat && kPacFormat + 32 == kPacDomain && kPacDomain + 256 == kPacDomainRefuse);
static_assert(kPacDomainRefuse + 256 == kStubHint && kStubHint + 4 == kStubLastStart);
static_assert(kStubLastStart + 4 == kStubInterval && kStubInterval + 4 == kFilledBySystem);
static_assert(kFilledBySystem + 4 == kTmPath && kTmPath + 648 == kShortText2 && kShortText2 + 32 == kShortText);
static_assert(kShortText + 32 + 4 == kUrlDispatchType && kUrlDispatchType + 4 == kPlayerPath);
static_assert(kPlayerPath + 1838 == kSize);
}  // namespace peer_layout

// The info record at 78: copied in and out as its three fields.
struct PeerInfo {
  uint16_t kind = 0;
  int32_t first = 0;
  int32_t second = 0;
};

// Open flags.
enum PeerOpenFlags : int { peer_read = 1, peer_write = 2, peer_create = 4 };

class PeerBlock {
 public:
  static constexpr const char* kDefaultName = "shmFrelkPeer";
  static constexpr int kAliveSeconds = 5;

  // The process-wide record, on the session's block.
  static PeerBlock& instance();
  // A record on another block name (tests, and the accelerator side of a test).
  explicit PeerBlock(std::string name);
  PeerBlock(const PeerBlock&) = delete;
  PeerBlock& operator=(const PeerBlock&) = delete;

  // The mapped bytes; null when not open.
  const uint8_t* view() const;

  // 1 when this call filled the block, 0 when it was already open or filled, -1 when it is absent
  // and may not be created (flags without write or create), -(errno) - 100000 when it cannot be
  // created, -(errno) - 200000 (or -200) when it cannot be mapped. Safe from several threads.
  int open(int flags);
  // 1 when it filled, 0 when a live filler (or one with a fresh heartbeat) already did, -1 when
  // not open, read-only or not initialised. A filler whose process is gone and whose heartbeat is
  // stale no longer counts: its block is cleared and filled again.
  int fill_from_registry();
  int close();
  // Removes the block's name from the session (the mapping stays). 0 or -errno.
  int remove_name() const;
  // Copies the peer id, the info record and the accelerator version (each may be null); 0, or
  // -1 when not open.
  int get_info(utils::PeerId* id, PeerInfo* info, utils::Version* version) const;

  bool is_alive() const;
  int is_alive_and_flagged() const;
  // Opens with flags 7; the local port when alive (and flagged, with require_flags), else 0.
  uint16_t get_local_port(bool require_flags);
  // The remote endpoint when set, else the local service when alive and flagged. Returns
  // host_port's text ("" when host_port is null), or null without an endpoint (port 0, texts empty).
  const char* get_endpoint(std::string* host_port, std::string* host, uint16_t* port);
  bool is_recent(int seconds) const;
  // False while the last stub start is less than the interval ago; otherwise records `now`.
  bool may_start_stub(int64_t now);
  // "-" followed by the slot's text (slot 2186 for kind 2, 2218 otherwise) when open and non-empty.
  std::string& get_short_text(std::string& out, int kind) const;

  // Setters: 0, or -1 when not open for writing.
  int set_heartbeat(int64_t time, int32_t count);
  // mode -1 subtracts, 0 sets, 1 adds; other modes leave the totals.
  int update_totals(int32_t value, int64_t first, int64_t second, int mode);
  int set_value_70(int32_t value);
  int set_value_74(int32_t value);
  int set_flags(int32_t flags);
  int set_info(const PeerInfo& info);
  int set_peer_id(const utils::PeerId& id);
  int set_version(uint32_t a, uint32_t b);
  int set_peer_version(const char* text);
  int set_ports(uint16_t local, uint16_t second);
  // Opens with flags 7. 1 when stored; 0 when not open or the address is not four octets.
  int set_remote_endpoint(const char* address, uint16_t port);
  int set_parts_836(uint32_t a, uint32_t b);
  int set_pair_828(uint16_t first, uint16_t second);
  int set_time_820(int64_t time);
  // Cut after the second "|" when longer than 30 bytes, then to 30 bytes; two NULs follow.
  // Returns the bytes stored, or -1.
  int set_short_text(const char* text, int kind);

 private:
  bool can_write() const;
  uint8_t* writable_view() const;  // null unless open for writing
  int fill_locked();
  void clear_stale_filler();

  std::string name_;
  mutable std::mutex open_lock_;
  platform::SharedMemory memory_;
  std::atomic<uint8_t*> view_{nullptr};  // set under open_lock_, read without it
};

// Stores a "|"-separated text as a narrow list: at most `limit` bytes, two NULs after them, every
// "|" a NUL. Returns the bytes copied.
size_t store_bar_list(uint8_t* destination, size_t limit, const std::string& text);
// Reads a narrow list of at most `width` bytes back as "item|item|...|" (items end at an empty item).
std::string join_bar_list(const uint8_t* items, size_t width);
// Removes the blocks of this user's sessions that a process of ours filled and nothing keeps any
// more: the filler is gone and no accelerator beats in it. Shared memory outlives its processes,
// so a run that was killed leaves its block behind. Returns how many were removed.
int remove_stale_peer_blocks();
// True when the accelerator holds its named mutex ("zebacc").
bool is_accelerator_running();

}  // namespace qx::common
