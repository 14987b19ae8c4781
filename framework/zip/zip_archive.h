#pragma once
// Zip archives held in memory: one block of bytes packed as a single entry, and archives read
// back (the first entry, a named entry, or every entry into a folder). An empty password means
// none: entries are stored and read without the traditional zip encryption.
//
// Archives are untrusted input: an entry may unpack to at most kMaxZipEntryBytes, its CRC must
// match, and entry names may not leave the destination folder.

#include <cstdint>
#include <string>
#include <vector>

namespace qx::common {
class Buffer;
}

namespace qx::utils {

// The most an entry may unpack to (the callers' own file limit).
constexpr uint32_t kMaxZipEntryBytes = 10485760;

// Appends an archive holding `data` as the one entry "-" (deflate level 8) to `out`, whose
// earlier bytes stay in front. 0; -1 when the archive cannot be started or held; else the zip
// library's error code, negated, from adding, packing or closing the entry. `out` is unchanged
// on failure.
int zip_buffer(const void* data, uint32_t length, qx::common::Buffer& out, const std::string& password);

// Appends the first entry's bytes to `out`. 0, or -1 (then `out` is unchanged).
int unzip_first(const void* data, uint32_t length, qx::common::Buffer& out, const std::string& password);

// The same for the entry whose name equals `entry_name` without regard to ASCII case; names of
// 256 characters or more are never found.
int unzip_entry(const void* data, uint32_t length, const std::string& entry_name, qx::common::Buffer& out,
                const std::string& password);

// Writes every entry below `destination` (created when missing); `names` receives each stored
// name in archive order, failed ones included. A name ending in "/" or "\" is a folder; "\"
// counts as a separator. 0; -1 for bytes that are no archive, an entry that cannot be read or
// written, or a name that is empty, absolute, starts with a drive or holds a ".." part (such
// an entry writes nothing). Entries before a failed one stay written.
int unzip_to_folder(const void* data, uint32_t length, const std::string& destination,
                    std::vector<std::string>& names, const std::string& password);

// unzip_to_folder over the bytes of an archive file; -1 as well when it cannot be read.
int unzip_file_to_folder(const std::string& destination, const std::string& archive_path,
                         std::vector<std::string>& names, const std::string& password);

}  // namespace qx::utils
