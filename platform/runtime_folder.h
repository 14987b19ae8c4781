#pragma once
// The per-user folder for lock files and local sockets: $XDG_RUNTIME_DIR/palvo, else
// /tmp/palvo-<uid>. It is made 0700 and must be a real folder owned by us, so no other user can
// plant or steal a lock or a socket in it.

#include <string>

namespace qx::platform {

// The folder with a trailing "/", made on the way; "" when it cannot be made or is not ours.
std::string runtime_folder();

// A name usable as one file name in that folder: not empty, no "/", not starting with ".".
bool is_plain_object_name(const std::string& name);

}  // namespace qx::platform
