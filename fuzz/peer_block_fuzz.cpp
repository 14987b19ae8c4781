// The shared block is written by another process: whatever bytes it holds, reading it must stay
// inside the block and its fields.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/identity/peer_block.h"

namespace {

qx::common::PeerBlock* g_block = nullptr;

// Opens the block and drops its name at once: the mapping stays, nothing is left behind.
void reopen() {
  g_block->close();
  g_block->open(7);
  qx::platform::SharedMemory::remove("peer-fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Private folders, so the fuzzer never reads or writes the user's registry or session.
  const std::string base = "/tmp/palvo-fuzz-" + std::to_string(::geteuid());
  ::mkdir(base.c_str(), 0700);
  ::setenv("PALVO_REGISTRY_DIR", (base + "/registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  g_block = new qx::common::PeerBlock("peer-fuzz");
  reopen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx::common;
  if (g_block == nullptr || g_block->view() == nullptr) return 0;
  uint8_t* view = const_cast<uint8_t*>(g_block->view());
  std::memset(view, 0, peer_layout::kSize);
  std::memcpy(view, data, size < peer_layout::kSize ? size : peer_layout::kSize);

  std::string text, host;
  uint16_t port = 0;
  g_block->get_short_text(text, 1);
  g_block->get_short_text(text, 2);
  g_block->get_endpoint(&text, &host, &port);
  qx::utils::PeerId id;
  PeerInfo info;
  qx::utils::Version version;
  g_block->get_info(&id, &info, &version);
  g_block->is_alive_and_flagged();
  g_block->is_recent(5);
  join_bar_list(view + peer_layout::kPacDomain, 256);
  join_bar_list(view + peer_layout::kCmcIdentifier, 128);
  // Re-opening checks the size field and may fill: both read what the bytes say.
  reopen();
  return 0;
}
