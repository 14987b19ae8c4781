#pragma once
// Choosing the default output folder ("Palvo Files") for recordings, and moving the disk cache
// between such folders. "Drives" are the mounted volumes of the volume provider; the system
// drive is the volume of the system folder.

#include <cstdint>
#include <string>

namespace qx::utils {

// Free space kept above a requirement.
constexpr uint64_t kContainerMargin = 134217728;  // 128 MiB

// True when path lies on the volume of the system folder.
bool is_on_system_drive(const std::string& path);
// Looks for an existing container folder: beside the program's folder, then the documents-side
// folder when it holds the disk cache, then at the root of each fixed volume. required with path
// set when one is found; else 0 with path "".
uint64_t search_container_path(uint64_t required, std::string& path);
// Picks the fixed volume with the most free space (the system volume counted less system_reserve)
// that can take required (halved down to 256 MiB, each plus the margin), makes its container
// folder and returns the granted size. path always ends up set; 0 only when not even the
// documents-side folder can be made.
uint64_t select_container_path(uint64_t required, std::string& path, uint64_t system_reserve);
// The first "cache_<n>.dat" (n from 0 to 2999) in folder that does not exist, as a full path;
// "" when all of them exist.
std::string next_cache_file_name(const std::string& folder);
// Moves the ".dat" files of old_folder's disk cache into new_folder's (deletes them when the two
// lie on different volumes) and records the new container in the registry. Always 0.
int migrate_disk_cache(const std::string& old_folder, const std::string& new_folder);

}  // namespace qx::utils
