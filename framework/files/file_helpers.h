#pragma once
// Small file functions: path text ("/" is the only separator), folder chains, single-path
// operations, whole-file reads and writes, copying. Nothing here throws; failures come back as
// the documented result (false, 0, "" or a negative number).

#include <cstdint>
#include <cstdio>
#include <string>

namespace qx::common {
class Buffer;
}

namespace qx::utils {

struct Version;

// ---- Path text ----

// a + "/" + b; no separator after an a that already ends with one; an empty a gives b.
std::string path_join(const std::string& a, const std::string& b);
std::wstring path_join_w(const std::wstring& a, const std::wstring& b);
// Folder = everything up to and including the last "/", name = the rest. False, and both left
// as they were, when there is no "/".
bool split_path(const std::string& path, std::string& folder, std::string& name);
bool split_path_w(const std::wstring& path, std::wstring& folder, std::wstring& name);
// The folder part with its trailing "/"; "" when there is none.
std::string folder_of(const std::string& path);
// The name part; the whole path when that part is empty.
std::string file_name_of(const std::string& path);
// The text after the last "." anywhere in the path; "" when there is none.
std::string extension_of(const std::string& path);
// At the first occurrence of separator: after = true gives the text behind the match's first
// character, after = false the text up to and including it; "" when it does not occur.
std::string cut_at(const std::string& text, const std::string& separator, bool after);
// The path with its file name's extension replaced; a "." is put before extension unless it
// begins with one; an empty extension only removes.
std::string replace_extension(const std::string& path, const std::string& extension);

// ---- Folders ----

// 0 when the folder exists afterwards (made 0700 here, or already there); -1 otherwise, also
// when something that is not a folder has that name.
int ensure_directory_path(const std::string& path);
int ensure_directory_path_w(const std::wstring& path);
// -1 for an empty path or an unmakeable chain (with create); else chdir's 0 or -1.
int change_directory(const std::string& path, bool create);

// ---- Single paths ----

bool path_exists(const std::string& path);
bool wide_path_exists(const std::wstring& path);
bool is_directory(const std::string& path);
// Read and write access for this user.
bool is_writable(const std::string& path);
// Whether a new file can be made in the folder: tried with a nameless file that vanishes when
// closed (or, where the file system has none, a named one removed at once), so a read-only file
// system or an immutable folder says no even to root.
bool can_create_file_in(const std::string& folder);
// A file, a symbolic link (never its target) or an empty folder.
bool remove_path(const std::string& path);
// Replaces an existing destination; copies and removes across file systems.
bool move_file(const std::string& existing, const std::string& destination);
bool rename_path(const std::string& old_path, const std::string& new_path);
// Both exist and are the same file-system object.
bool same_file(const std::string& a, const std::string& b);
uint64_t file_size(const std::string& path);
uint64_t file_size_w(const std::wstring& path);
bool resize_file(const std::string& path, uint64_t size);

struct SpaceInfo {
  uint64_t capacity = 0;
  uint64_t free = 0;
  uint64_t available = 0;  // to the caller
};
bool disk_space(const std::string& path, SpaceInfo& out);

// ---- Whole files ----

// Files are created 0600: they hold reports, cache entries and crash data. Returns len, or -1
// when the file cannot be opened or not every byte reached it.
int write_file(const char* data, int len, const std::string& path, bool append);
// Largest file read_file takes.
constexpr int64_t kMaxReadFileBytes = 10485760;
// Reads the whole file behind out's held bytes (into an emptied out without append) and keeps a
// NUL behind it. The file's size; -1 when it cannot be opened, is no regular file, exceeds the
// cap, or was not read completely (out keeps its held bytes then).
int read_file(const std::string& path, qx::common::Buffer& out, bool append);
// The MD5 of the file's bytes as 32 upper-case hex digits; "" when it cannot be opened.
std::string file_md5(const std::string& path);

// Owns one stdio stream (close-on-exec); file is null when not open.
class StdioFile {
 public:
  StdioFile(const char* path, bool read, bool at_end);
  ~StdioFile();
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;
  void close();

  FILE* file = nullptr;
};

// ---- Versions and copying ----

// Our own executable carries the build's version (true); other files have no version record:
// false with out all zero.
bool get_file_version(const std::string& path, Version& out);
// No file here carries a maker record: always false.
bool is_company_file(const std::wstring& path);
// Copies over an existing destination, making its folder chain. 0; -1 when destination has no
// folder part or the chain cannot be made; else the negated errno. Copying a file onto itself
// is refused (-EINVAL) rather than truncating it.
int copy_file(const std::string& source, const std::string& destination);

}  // namespace qx::utils
