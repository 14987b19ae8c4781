#pragma once
// The per-user folder for lock files and local sockets: $XDG_RUNTIME_DIR/palvo, else
// /tmp/palvo-<uid>. It is made 0700 and must be a real folder owned by us, so no other user can
// plant or steal a lock or a socket in it. When it cannot be used (someone else took it), the
// process says why on stderr and uses a private folder of its own for the rest of its life,
// removed when it ends; instances then no longer see each other.

#include <string>

namespace qx::platform {

// The folder with a trailing "/", made on the way; "" only when neither folder can be made.
std::string runtime_folder();

// When the private folder took the shared one's place: which folders, and why.
struct RuntimeFolderFallback {
  std::string shared;   // the folder that could not be used
  std::string reason;   // why ("it belongs to another user", a system error text)
  std::string folder;   // the private folder used instead; "" when there was no fallback
};
RuntimeFolderFallback runtime_folder_fallback();

// A name usable as one file name in that folder: not empty, no "/", not starting with ".".
bool is_plain_object_name(const std::string& name);

}  // namespace qx::platform
