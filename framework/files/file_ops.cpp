#include "framework/files/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/files/file_helpers.h"
#include "framework/text/text_convert.h"

namespace qx::utils {
namespace {

enum class Kind { kFile, kFolder, kLink };

struct DirEntry {
  std::string name;
  Kind kind;
  uint64_t size;
};

// The folder's entries other than "." and "..", never following links. A folder that cannot be
// read counts as empty.
std::vector<DirEntry> list_folder(const std::string& folder) {
  std::vector<DirEntry> entries;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return entries;
  while (struct dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Kind kind = S_ISLNK(st.st_mode) ? Kind::kLink : S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kFile;
    entries.push_back({d->d_name, kind, static_cast<uint64_t>(st.st_size)});
  }
  ::closedir(dir);
  return entries;
}

std::string real_path(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// A copy into the source itself, or into a folder below it, would walk its own output forever.
bool destination_inside_source(const std::string& source, const std::string& destination) {
  std::string src = real_path(source), dst = real_path(destination);
  if (src.empty() || dst.empty()) return false;
  return dst == src || (dst.size() > src.size() && dst.compare(0, src.size(), src) == 0 &&
                        (src == "/" || dst[src.size()] == '/'));
}

// The result that ends the walk of one folder at once.
constexpr int kStopFolder = INT_MIN;

int walk_tree(const std::string& source, const std::string& destination, const FileAction& action) {
  if (source == destination || ensure_directory_path(destination) < 0) return -1;
  if (destination_inside_source(source, destination)) return -1;
  int result = 0;
  for (const DirEntry& entry : list_folder(source)) {
    if (entry.kind == Kind::kLink) continue;
    std::string from = path_join(source, entry.name), to = path_join(destination, entry.name);
    int r = entry.kind == Kind::kFolder ? walk_tree(from, to, action) : action(from, to);
    if (r == kStopFolder) return -1;
    if (r < 0) result = r;
  }
  return result;
}

// Moves file into folder under its own name, or "<name>.<n>" when that is taken; never replaces.
int move_without_replacing(const std::string& file, const std::string& folder) {
  std::string name = file_name_of(file);
  for (int n = 0; n < 1000; ++n) {
    std::string target = path_join(folder, n == 0 ? name : name + "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without no-replace renames: test, then rename.
      if (path_exists(target)) continue;
      if (::rename(file.c_str(), target.c_str()) == 0) return 0;
    }
    if (errno != EEXIST) return errno != 0 ? -errno : -1;
  }
  return -EEXIST;
}

constexpr int kAlreadyExists = -183;

}  // namespace

int walk_directory(const std::string& source, const std::string& destination, const FileAction& action) {
  return walk_tree(source, destination, action);
}

int copy_directory(const std::string& source, const std::string& destination) {
  return walk_tree(source, destination, copy_file);
}

int copy_directory_with_prefix(const std::string& source, const std::string& destination, const std::string& prefix) {
  return walk_tree(source, destination, [&prefix](const std::string& from, const std::string& to) {
    int first = path_exists(to) ? kAlreadyExists : copy_file(from, to);
    if (first >= 0) return first;
    return copy_file(from, path_join(folder_of(to), prefix + file_name_of(to)));
  });
}

int copy_directory_with_backup(const std::string& source, const std::string& destination,
                               const std::string& backup_folder) {
  return walk_tree(source, destination, [&backup_folder](const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
      if (ensure_directory_path(backup_folder) < 0) return kStopFolder;
      int moved = move_without_replacing(to, backup_folder);
      if (moved < 0) return moved;
    }
    return copy_file(from, to);
  });
}

bool remove_directory(const std::string& folder) {
  for (const DirEntry& entry : list_folder(folder)) {
    std::string path = path_join(folder, entry.name);
    if (entry.kind == Kind::kFolder) {
      remove_directory(path);
    } else {
      ::unlink(path.c_str());
    }
  }
  ::rmdir(folder.c_str());
  return true;
}

uint64_t directory_size(const std::wstring& folder) {
  std::string path = wstring_to_utf8(folder);
  if (!is_directory(path)) return 0;
  uint64_t sum = 0;
  for (const DirEntry& entry : list_folder(path)) {
    if (entry.name[0] != '.' && entry.kind != Kind::kFolder) sum += entry.size;
  }
  return sum;
}

void delete_directory_files(const std::wstring& folder) {
  std::string path = wstring_to_utf8(folder);
  if (!is_directory(path)) return;
  for (const DirEntry& entry : list_folder(path)) {
    if (entry.name[0] != '.') remove_path(path_join(path, entry.name));
  }
}

bool FileFind::find(const char* pattern, Entry* out) {
  reset();
  if (pattern == nullptr || pattern[0] == '\0') return false;
  std::string folder, wildcard;
  if (!split_path(pattern, folder, wildcard)) wildcard = pattern;
  if (wildcard == "*.*") wildcard = "*";
  for (const DirEntry& file : list_folder(folder)) {
    if (file.kind == Kind::kFolder || ::fnmatch(wildcard.c_str(), file.name.c_str(), 0) != 0) continue;
    Entry entry {};
    std::strncpy(entry.path, file.name.c_str(), sizeof entry.path - 1);
    entries_.push_back(entry);
  }
  if (entries_.empty()) return false;
  cursor_ = 0;
  return next(out);
}

bool FileFind::next(Entry* out) {
  if (cursor_ < 0 || cursor_ >= static_cast<int>(entries_.size())) return false;
  if (out != nullptr) {
    *out = entries_[static_cast<size_t>(cursor_)];
    char* slash = std::strrchr(out->path, '/');
    out->name = slash != nullptr ? slash + 1 : out->path;
  }
  ++cursor_;
  return true;
}

void FileFind::reset() {
  entries_.clear();
  cursor_ = -1;
}

}  // namespace qx::utils
