#pragma once
// Operations on whole folders: tree walks and copies, removal, sizing, emptying, and FileFind,
// which lists the files matching a pattern. Symbolic links are never followed: a walk or copy
// skips them, removal and emptying remove the link itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx::utils {

// Gets (source file, destination file); negative for failure.
using FileAction = std::function<int(const std::string& source, const std::string& destination)>;

// Applies action to every file of the source tree, with the matching path below destination
// (folders are made on the way). 0, or the last negative result; -1 when destination is the
// source or lies inside it, or cannot be made.
int walk_directory(const std::string& source, const std::string& destination, const FileAction& action);
int copy_directory(const std::string& source, const std::string& destination);
// A file whose name already exists in destination is copied as prefix + name instead.
int copy_directory_with_prefix(const std::string& source, const std::string& destination, const std::string& prefix);
// A file that would be replaced is first moved into backup_folder (one flat folder for the whole
// tree); an earlier backup of the same name is kept and the new one gets a numbered name.
int copy_directory_with_backup(const std::string& source, const std::string& destination,
                               const std::string& backup_folder);
// Removes the tree; failures are ignored. Always true.
bool remove_directory(const std::string& folder);
// Sum of the sizes of the folder's direct entries whose names do not begin with "."; 0 when
// it is no folder.
uint64_t directory_size(const std::wstring& folder);
// Removes the folder's direct files and empty sub-folders whose names do not begin with ".".
void delete_directory_files(const std::wstring& folder);

class FileFind {
 public:
  struct Entry {
    char path[512];     // the file name, cut to 511 bytes
    char* name;         // into path, behind its last "/"; set when handed out
  };

  virtual ~FileFind() = default;
  // pattern = folder + "/" + wildcard name ("*.*" means every file). True when a file matched;
  // the first is then handed out into out.
  virtual bool find(const char* pattern, Entry* out);
  // Hands out the next entry (copied into out when out is not null).
  virtual bool next(Entry* out);
  virtual void reset();

 private:
  std::vector<Entry> entries_;
  int cursor_ = -1;
};

}  // namespace qx::utils
