#include "framework/identity/peer_block.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/text/text_convert.h"
#include "platform/named_mutex.h"
#include "platform/process_end.h"
#include "platform/registry_store.h"

namespace qx::common {
namespace {

namespace L = peer_layout;
namespace reg = qx::platform;

template <typename T>
T get(const uint8_t* view, size_t offset) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(view[offset + i]) << (8 * i);
  return static_cast<T>(v);
}

template <typename T>
void put(uint8_t* view, size_t offset, T value) {
  const uint64_t v = static_cast<uint64_t>(value);
  for (size_t i = 0; i < sizeof(T); ++i) view[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

utils::Version get_version(const uint8_t* view, size_t offset) {
  return {get<uint16_t>(view, offset), get<uint16_t>(view, offset + 2), get<uint16_t>(view, offset + 4),
          get<uint16_t>(view, offset + 6)};
}

// Four 16-bit parts from two 32-bit values, low half first.
utils::Version split_parts(uint32_t a, uint32_t b) {
  return {static_cast<uint16_t>(a & 0xFFFF), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b & 0xFFFF),
          static_cast<uint16_t>(b >> 16)};
}

void put_version(uint8_t* view, size_t offset, const utils::Version& v) {
  put<uint16_t>(view, offset, v.major);
  put<uint16_t>(view, offset + 2, v.minor);
  put<uint16_t>(view, offset + 4, v.third);
  put<uint16_t>(view, offset + 6, v.fourth);
}

// Runs a setter's writes when the block is open for writing: 0, else -1.
template <typename Write>
int store(uint8_t* view, Write write) {
  if (view == nullptr) return -1;
  write(view);
  return 0;
}

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

// True when `then` (written by another process, so any value) lies 0 to `seconds` - 1 seconds ago.
bool within_last(int64_t then, int64_t seconds) {
  int64_t age = 0;
  if (__builtin_sub_overflow(now_seconds(), then, &age)) return false;
  return age >= 0 && age < seconds;
}

bool process_exists(int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// A string value's UTF-16 units up to its terminator, when it is a string of at most `limit` bytes.
bool query_units(const reg::RegistryKey* key, const std::string& name, size_t limit, std::u16string* out) {
  reg::RegistryValue value;
  if (key == nullptr || key->query_value(name, &value) != reg::reg_status::ok) return false;
  if (value.type != reg::REG_SZ || value.data.size() > limit) return false;
  out->clear();
  for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(value.data[i] | value.data[i + 1] << 8);
    if (unit == 0) break;
    out->push_back(unit);
  }
  return true;
}

// Copies a wide value to its field: at most 259 units and the terminator.
void fill_wide(uint8_t* view, size_t offset, const reg::RegistryKey* key, const std::string& name) {
  std::u16string units;
  if (!query_units(key, name, 1024, &units)) return;
  units.resize(std::min(units.size(), L::kPathUnits - 1));
  for (size_t i = 0; i < units.size(); ++i) put<uint16_t>(view, offset + 2 * i, units[i]);
  put<uint16_t>(view, offset + 2 * units.size(), 0);
}

// A value read as narrow text into a 512-byte buffer: a longer one is not read.
bool query_narrow(const reg::RegistryKey* key, const std::string& name, std::string* out) {
  std::u16string units;
  if (!query_units(key, name, 2 * 512, &units)) return false;
  *out = utils::utf16_to_utf8(units);
  return out->size() < 512;
}

void fill_dword(uint8_t* view, size_t offset, const reg::RegistryKey* key, const std::string& name) {
  reg::RegistryValue value;
  if (key == nullptr || key->query_value(name, &value) != reg::reg_status::ok) return;
  if (value.type == reg::REG_DWORD && value.data.size() == 4) std::memcpy(view + offset, value.data.data(), 4);
}

}  // namespace

PeerBlock& PeerBlock::instance() {
  static PeerBlock* record = new PeerBlock(kDefaultName);  // never closed by the system
  return *record;
}

namespace {

// Shared memory outlives its processes, unlike the original block, which died with its last
// holder. A process that filled the block itself, with no accelerator keeping it alive, takes
// its name away at exit: processes still mapping it keep their view, and the next reader
// creates and fills a fresh one from the same registry values.
void release_own_block() {
  PeerBlock& block = PeerBlock::instance();
  const uint8_t* view = block.view();
  if (view == nullptr || block.is_alive()) return;
  if (get<int32_t>(view, L::kOwnerPid) == static_cast<int32_t>(::getpid())) block.remove_name();
}

}  // namespace

int PeerBlock::remove_name() const { return memory_.remove_name(); }

int remove_stale_peer_blocks() {
  int removed = 0;
  for (const std::string& name : platform::SharedMemory::own_system_names()) {
    platform::SharedMemory memory;
    if (memory.open_system_name(name, L::kSize, false) != 0) continue;
    const uint8_t* view = memory.data();
    const int32_t owner = get<int32_t>(view, L::kOwnerPid);
    const bool stale = get<uint32_t>(view, L::kBlockSize) == L::kSize && get<int32_t>(view, L::kFilledBySystem) == 1 &&
                       owner != 0 && !process_exists(owner) && !within_last(get<int64_t>(view, L::kHeartbeat), PeerBlock::kAliveSeconds);
    memory.close();
    if (stale && platform::SharedMemory::remove_system_name(name) == 0) ++removed;
  }
  return removed;
}

PeerBlock::PeerBlock(std::string name) : name_(std::move(name)) {}

const uint8_t* PeerBlock::view() const { return view_; }

bool PeerBlock::can_write() const { return view_ != nullptr && memory_.writable(); }

uint8_t* PeerBlock::writable_view() const { return can_write() ? view_.load() : nullptr; }

int PeerBlock::open(int flags) {
  std::lock_guard<std::mutex> guard(open_lock_);
  if (view_ != nullptr) return 0;
  const bool writable = (flags & peer_write) != 0;
  int rc = memory_.open_existing(name_, L::kSize, writable);
  bool created = false;
  if (rc == -ENOENT) {
    if ((flags & (peer_write | peer_create)) == 0) return -1;
    rc = memory_.create(name_, L::kSize, &created);
    if (rc != 0) return rc - 100000;
  } else if (rc != 0) {
    return rc - 200000;
  }
  uint8_t* view = memory_.data();
  if (memory_.writable()) {
    const uint32_t size = get<uint32_t>(view, L::kBlockSize);
    if (created) {
      std::memset(view, 0, L::kSize);
      put<int32_t>(view, L::kBlockSize, static_cast<int32_t>(L::kSize));
    } else if (size < L::kSize) {
      std::memset(view + size, 0, L::kSize - size);
      put<int32_t>(view, L::kBlockSize, static_cast<int32_t>(L::kSize));
    }
  }
  view_ = view;
  return fill_locked();
}

int PeerBlock::fill_from_registry() {
  std::lock_guard<std::mutex> guard(open_lock_);
  return fill_locked();
}

void PeerBlock::clear_stale_filler() {
  const int32_t owner = get<int32_t>(view_, L::kOwnerPid);
  if (owner == 0 || process_exists(owner)) return;
  if (within_last(get<int64_t>(view_, L::kHeartbeat), kAliveSeconds)) return;
  std::memset(view_, 0, L::kSize);
  put<int32_t>(view_, L::kBlockSize, static_cast<int32_t>(L::kSize));
}

int PeerBlock::fill_locked() {
  if (view_ == nullptr || get<uint32_t>(view_, L::kBlockSize) < L::kSize) return -1;
  if (!can_write()) return get<int32_t>(view_, L::kOwnerPid) != 0 ? 0 : -1;
  clear_stale_filler();
  if (get<int32_t>(view_, L::kOwnerPid) != 0) return 0;
  put<int32_t>(view_, L::kOwnerPid, static_cast<int32_t>(::getpid()));
  put<int32_t>(view_, L::kFlags, 19);
  put<int32_t>(view_, L::kFilledBySystem, 1);

  std::unique_ptr<reg::RegistryKey> key;
  if (reg::RegistryKey::open(reg::RegistryRoot::current_user, "Software\\PalVo\\ZebVov", reg::registry_read, false,
                             &key) == reg::reg_status::ok) {
    fill_wide(view_, L::kCmcPath, key.get(), "CmcPath");
    fill_wide(view_, L::kTmPath, key.get(), "TmPath");
    std::string text;
    if (query_narrow(key.get(), "peer_id", &text)) {
      // Decoded aside, so a bad id leaves the field zero rather than half written.
      uint8_t id[utils::PeerId::kSize] = {};
      if (utils::from_hex_text(text.c_str(), id) >= 0) std::memcpy(view_ + L::kPeerId, id, sizeof id);
    }
    if (query_narrow(key.get(), "version", &text)) {
      utils::Version version = get_version(view_, L::kVersion);
      version.parse(text.c_str());
      put_version(view_, L::kVersion, version);
    }
    const struct {
      const char* name;
      size_t offset;
      size_t limit;
    } lists[] = {{"sdl-pac-format", L::kPacFormat, L::kPacFormatLimit},
                 {"sdl-pac-domain", L::kPacDomain, L::kPacDomainLimit},
                 {"sdl-pac-domain-refuse", L::kPacDomainRefuse, L::kPacDomainLimit},
                 {"sdl-cmc-identifier", L::kCmcIdentifier, L::kCmcIdentifierLimit}};
    for (const auto& list : lists) {
      if (query_narrow(key.get(), list.name, &text)) store_bar_list(view_ + list.offset, list.limit, text);
    }
    fill_dword(view_, L::kStubHint, key.get(), "sdl-start-stub-hint");
    fill_dword(view_, L::kStubInterval, key.get(), "sdl-start-stub-timeval");
    fill_dword(view_, L::kPacHint, key.get(), "sdl-pac-hint");
    fill_dword(view_, L::kUrlDispatchType, key.get(), "url-dispatch-type");
  }
  if (this == &instance()) {
    static std::once_flag registered;
    std::call_once(registered, [] { platform::at_process_end(release_own_block); });
  }
  std::unique_ptr<reg::RegistryKey> player;
  if (reg::RegistryKey::open(reg::RegistryRoot::local_machine,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OstraVa.exe",
                             reg::registry_read, false, &player) == reg::reg_status::ok) {
    fill_wide(view_, L::kPlayerPath, player.get(), "");
  }
  return 1;
}

int PeerBlock::close() {
  std::lock_guard<std::mutex> guard(open_lock_);
  memory_.close();
  view_ = nullptr;
  return 0;
}

int PeerBlock::get_info(utils::PeerId* id, PeerInfo* info, utils::Version* version) const {
  if (view_ == nullptr) return -1;
  if (id != nullptr) std::memcpy(id->data(), view_ + L::kPeerId, utils::PeerId::kSize);
  if (info != nullptr) {
    info->kind = get<uint16_t>(view_, L::kInfo);
    info->first = get<int32_t>(view_, L::kInfo + 2);
    info->second = get<int32_t>(view_, L::kInfo + 6);
  }
  if (version != nullptr) *version = get_version(view_, L::kVersion);
  return 0;
}

bool PeerBlock::is_alive() const {
  return view_ != nullptr && within_last(get<int64_t>(view_, L::kHeartbeat), kAliveSeconds);
}

int PeerBlock::is_alive_and_flagged() const {
  return is_alive() && (get<int32_t>(view_, L::kFlags) & 0xF) != 0 ? 1 : 0;
}

uint16_t PeerBlock::get_local_port(bool require_flags) {
  open(peer_read | peer_write | peer_create);
  const bool usable = require_flags ? is_alive_and_flagged() == 1 : is_alive();
  return usable ? get<uint16_t>(view_, L::kLocalPort) : 0;
}

const char* PeerBlock::get_endpoint(std::string* host_port, std::string* host, uint16_t* port) {
  open(peer_read | peer_write | peer_create);
  if (view_ == nullptr) return nullptr;
  const utils::Version remote = get_version(view_, L::kRemoteAddress);
  const uint16_t remote_port = get<uint16_t>(view_, L::kRemotePort);
  const uint16_t local_port = get<uint16_t>(view_, L::kLocalPort);
  std::string host_text;
  uint16_t chosen = 0;
  if ((remote.major | remote.minor | remote.third | remote.fourth) != 0 && remote_port != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", remote.major, remote.minor, remote.third, remote.fourth);
    host_text = text;
    chosen = remote_port;
  } else if (is_alive_and_flagged() == 1 && local_port != 0) {
    host_text = "127.0.0.1";
    chosen = local_port;
  }
  if (port != nullptr) *port = chosen;
  if (host != nullptr) *host = host_text;
  if (chosen == 0) {
    if (host_port != nullptr) host_port->clear();
    return nullptr;
  }
  if (host_port == nullptr) return "";
  *host_port = host_text + ":" + std::to_string(chosen);
  return host_port->c_str();
}

bool PeerBlock::is_recent(int seconds) const {
  return view_ != nullptr && within_last(get<int64_t>(view_, L::kTime820), seconds);
}

bool PeerBlock::may_start_stub(int64_t now) {
  if (!can_write()) return false;
  const int32_t last = get<int32_t>(view_, L::kStubLastStart);
  if (last != 0 && now < static_cast<int64_t>(last) + get<int32_t>(view_, L::kStubInterval)) return false;
  put<int32_t>(view_, L::kStubLastStart, static_cast<int32_t>(now));
  return true;
}

std::string& PeerBlock::get_short_text(std::string& out, int kind) const {
  out = "-";
  if (view_ == nullptr) return out;
  const uint8_t* slot = view_ + (kind == 2 ? L::kShortText2 : L::kShortText);
  // Written by another process: never read past the slot.
  const size_t length = strnlen(reinterpret_cast<const char*>(slot), L::kShortTextWidth);
  out.append(reinterpret_cast<const char*>(slot), length);
  return out;
}

int PeerBlock::set_heartbeat(int64_t time, int32_t count) {
  return store(writable_view(), [&](uint8_t* v) {
    put<int64_t>(v, L::kHeartbeat, time);
    put<int32_t>(v, L::kActiveCount, count);
    if (count <= 0) {
      put<int64_t>(v, L::kFirstTotal, 0);
      put<int64_t>(v, L::kSecondTotal, 0);
    }
  });
}

int PeerBlock::update_totals(int32_t value, int64_t first, int64_t second, int mode) {
  if (!can_write()) return -1;
  put<int32_t>(view_, L::kTotalsValue, value);
  int64_t a = get<int64_t>(view_, L::kFirstTotal);
  int64_t b = get<int64_t>(view_, L::kSecondTotal);
  // Wrapping arithmetic: the totals are the accelerator's counters, never a reason to fault.
  auto add = [](int64_t x, int64_t y, int sign) {
    return static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(sign) * static_cast<uint64_t>(y));
  };
  switch (mode) {
    case -1:
      a = add(a, first, -1);
      b = add(b, second, -1);
      break;
    case 0:
      a = first;
      b = second;
      break;
    case 1:
      a = add(a, first, 1);
      b = add(b, second, 1);
      break;
    default:
      return 0;
  }
  put<int64_t>(view_, L::kFirstTotal, a);
  put<int64_t>(view_, L::kSecondTotal, b);
  return 0;
}

int PeerBlock::set_value_70(int32_t value) {
  return store(writable_view(), [&](uint8_t* v) { put<int32_t>(v, L::kValue70, value); });
}

int PeerBlock::set_value_74(int32_t value) {
  return store(writable_view(), [&](uint8_t* v) { put<int32_t>(v, L::kValue74, value); });
}

int PeerBlock::set_flags(int32_t flags) {
  return store(writable_view(), [&](uint8_t* v) { put<int32_t>(v, L::kFlags, flags); });
}

int PeerBlock::set_info(const PeerInfo& info) {
  return store(writable_view(), [&](uint8_t* v) {
    put<uint16_t>(v, L::kInfo, info.kind);
    put<int32_t>(v, L::kInfo + 2, info.first);
    put<int32_t>(v, L::kInfo + 6, info.second);
  });
}

int PeerBlock::set_peer_id(const utils::PeerId& id) {
  return store(writable_view(), [&](uint8_t* v) {
    put<int64_t>(v, L::kWriterPid, static_cast<int64_t>(::getpid()));
    std::memcpy(v + L::kPeerId, id.data(), utils::PeerId::kSize);
  });
}

int PeerBlock::set_version(uint32_t a, uint32_t b) {
  return store(writable_view(), [&](uint8_t* v) {
    put_version(v, L::kVersion, split_parts(a, b));
  });
}

int PeerBlock::set_peer_version(const char* text) {
  return store(writable_view(), [&](uint8_t* v) {
    utils::Version version = get_version(v, L::kPeerVersion);
    version.parse(text);
    put_version(v, L::kPeerVersion, version);
  });
}

int PeerBlock::set_ports(uint16_t local, uint16_t second) {
  return store(writable_view(), [&](uint8_t* v) {
    put<uint16_t>(v, L::kLocalPort, local);
    put<uint16_t>(v, L::kSecondPort, second);
  });
}

int PeerBlock::set_remote_endpoint(const char* address, uint16_t port) {
  open(peer_read | peer_write | peer_create);
  if (!can_write()) return 0;
  utils::Version octets;
  if (octets.parse(address) != 0 || octets.major > 255 || octets.minor > 255 || octets.third > 255 ||
      octets.fourth > 255) {
    return 0;
  }
  put<uint16_t>(view_, L::kRemotePort, port);
  put_version(view_, L::kRemoteAddress, octets);
  return 1;
}

int PeerBlock::set_parts_836(uint32_t a, uint32_t b) {
  return store(writable_view(), [&](uint8_t* v) {
    put_version(v, L::kParts836, split_parts(a, b));
  });
}

int PeerBlock::set_pair_828(uint16_t first, uint16_t second) {
  return store(writable_view(), [&](uint8_t* v) {
    put<uint16_t>(v, L::kPairFirst, first);
    put<uint16_t>(v, L::kPairSecond, second);
  });
}

int PeerBlock::set_time_820(int64_t time) {
  return store(writable_view(), [&](uint8_t* v) { put<int64_t>(v, L::kTime820, time); });
}

int PeerBlock::set_short_text(const char* text, int kind) {
  if (!can_write()) return -1;
  std::string value = text != nullptr ? text : "";
  if (value.size() > L::kShortTextLimit) {
    const size_t first = value.find('|');
    const size_t second = first == std::string::npos ? first : value.find('|', first + 1);
    if (second != std::string::npos) value.resize(second + 1);
  }
  value.resize(std::min(value.size(), L::kShortTextLimit));
  uint8_t* slot = view_ + (kind == 2 ? L::kShortText2 : L::kShortText);
  std::memcpy(slot, value.data(), value.size());
  slot[value.size()] = 0;
  slot[value.size() + 1] = 0;
  return static_cast<int>(value.size());
}

size_t store_bar_list(uint8_t* destination, size_t limit, const std::string& text) {
  const size_t length = std::min(text.size(), limit);
  for (size_t i = 0; i < length; ++i) destination[i] = text[i] == '|' ? 0 : static_cast<uint8_t>(text[i]);
  destination[length] = 0;
  destination[length + 1] = 0;
  return length;
}

std::string join_bar_list(const uint8_t* items, size_t width) {
  std::string out;
  size_t pos = 0;
  while (pos < width && items[pos] != 0) {
    const size_t length = strnlen(reinterpret_cast<const char*>(items + pos), width - pos);
    out.append(reinterpret_cast<const char*>(items + pos), length);
    out.push_back('|');
    pos += length + 1;
  }
  return out;
}

bool is_accelerator_running() { return platform::NamedMutex::is_held("zebacc"); }

}  // namespace qx::common
