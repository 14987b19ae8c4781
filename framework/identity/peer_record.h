#pragma once
// The accelerator's own record of its identity in the registry: "peer_id", "version", "install"
// and "upgrade" under the current user's "Software\Palvo\ZebVov".

#include <cstdint>

#include "framework/identity/peer_id.h"
#include "framework/text/version.h"

namespace qx::utils {

struct PeerRecord {
  PeerId peer_id;
  Version version;
  uint64_t install = 0;  // the low 32 bits are stored
  uint64_t upgrade = 0;

  // Reads the version and the peer id (a malformed id leaves it zero); install and upgrade are
  // read but not kept. Returns 0.
  int load();
  // Stores the peer id as 40 upper-case hex characters, the version as "%d.%d.%d.%d", and install
  // and upgrade as numbers. Returns 0, or -1 when the key cannot be written.
  int save() const;
};

}  // namespace qx::utils
