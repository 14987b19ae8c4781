#include "platform/fd_io.h"
#include "platform/registry_store.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include <json/json.h>

#include "platform/utf8.h"

namespace qx::platform {
namespace {

constexpr size_t kMaxFileBytes = 16u << 20;  // a larger file is not ours: it reads as corrupt
constexpr int kMaxDepth = 256;

// ---- names ----------------------------------------------------------------------------------

locale_t fold_locale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

char32_t fold(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  locale_t loc = fold_locale();
  if (loc == static_cast<locale_t>(0)) return cp;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc));
}

// ---- the parsed tree and its cache ---------------------------------------------------------

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
  }
};

FileIdentity identity_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Snapshot {
  bool exists = false;
  bool corrupt = false;
  FileIdentity identity;
  std::shared_ptr<const Json::Value> tree;  // the root key; an empty key when absent or corrupt
};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool valid_key(const Json::Value& key, int depth) {
  if (depth > kMaxDepth || !key.isObject()) return false;
  for (const auto& member : key.getMemberNames()) {
    if (member != "keys" && member != "values") return false;
  }
  const Json::Value& keys = key["keys"];
  if (!keys.isNull()) {
    if (!keys.isObject()) return false;
    for (const auto& name : keys.getMemberNames()) {
      if (name.empty() || name.find('\\') != std::string::npos || !valid_key(keys[name], depth + 1)) return false;
    }
  }
  const Json::Value& values = key["values"];
  if (!values.isNull()) {
    if (!values.isObject()) return false;
    for (const auto& name : values.getMemberNames()) {
      const Json::Value& v = values[name];
      if (!v.isObject() || !v["type"].isUInt() || !v["data"].isString()) return false;
      const std::string data = v["data"].asString();
      if (data.size() % 2 != 0) return false;
      for (char c : data) {
        if (!is_hex_digit(c)) return false;
      }
    }
  }
  return true;
}

bool parse_tree(const std::string& bytes, Json::Value* out) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  builder["strictRoot"] = true;
  builder["rejectDupKeys"] = true;
  builder["stackLimit"] = kMaxDepth * 2 + 8;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value tree;
  std::string errors;
  try {
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &tree, &errors)) return false;
  } catch (const std::exception&) {  // the reader throws when nesting passes its stack limit
    return false;
  }
  if (!valid_key(tree, 0)) return false;
  *out = std::move(tree);
  return true;
}

bool read_all(int fd, size_t expected, std::string* out) {
  out->clear();
  out->reserve(expected);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (out->size() + static_cast<size_t>(n) > kMaxFileBytes) return false;
    out->append(buf, static_cast<size_t>(n));
  }
}

std::mutex g_cache_lock;
std::map<std::string, Snapshot>& cache() {
  static auto* c = new std::map<std::string, Snapshot>;  // outlives late users at exit
  return *c;
}

// The current content of a root's file, from the cache while its identity holds.
Snapshot load(const std::string& file) {
  Snapshot snap;
  // Never destroyed: report threads may still read the registry while statics are torn down.
  static const auto* empty = new std::shared_ptr<const Json::Value>(std::make_shared<const Json::Value>(Json::objectValue));
  snap.tree = *empty;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return snap;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    snap.exists = true;
    snap.corrupt = true;
    return snap;
  }
  snap.exists = true;
  snap.identity = identity_of(st);
  {
    std::lock_guard<std::mutex> guard(g_cache_lock);
    auto it = cache().find(file);
    if (it != cache().end() && it->second.identity == snap.identity) {
      ::close(fd);
      return it->second;
    }
  }
  std::string bytes;
  Json::Value tree;
  const bool ok = read_all(fd, static_cast<size_t>(st.st_size), &bytes);
  ::close(fd);
  if (ok && bytes.empty()) {
    // an empty file (a crash before the first write) holds no keys
  } else if (ok && parse_tree(bytes, &tree)) {
    snap.tree = std::make_shared<const Json::Value>(std::move(tree));
  } else {
    snap.corrupt = true;
  }
  std::lock_guard<std::mutex> guard(g_cache_lock);
  cache()[file] = snap;
  return snap;
}

// ---- walking keys --------------------------------------------------------------------------

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// The member of `object` whose name equals `name` case-insensitively, or "" with found false.
std::string find_member(const Json::Value& object, const std::string& name, bool* found) {
  *found = false;
  if (!object.isObject()) return std::string();
  for (auto it = object.begin(); it != object.end(); ++it) {
    std::string member = it.name();
    if (registry_names_equal(member, name)) {
      *found = true;
      return member;
    }
  }
  return std::string();
}

const Json::Value* find_key(const Json::Value& root, const std::vector<std::string>& segments) {
  const Json::Value* key = &root;
  for (const auto& segment : segments) {
    bool found = false;
    std::string member = find_member((*key)["keys"], segment, &found);
    if (!found) return nullptr;
    key = &(*key)["keys"][member];
  }
  return key;
}

// Walks to a key in a tree being changed; creates missing keys when `create`.
Json::Value* find_key_for_change(Json::Value& root, const std::vector<std::string>& segments, bool create) {
  Json::Value* key = &root;
  for (const auto& segment : segments) {
    bool found = false;
    std::string member = find_member((*key)["keys"], segment, &found);
    if (!found) {
      if (!create) return nullptr;
      member = segment;
      (*key)["keys"][member] = Json::Value(Json::objectValue);
    }
    key = &(*key)["keys"][member];
  }
  return key;
}

std::string to_hex(const std::vector<uint8_t>& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::vector<uint8_t> from_hex(const std::string& text) {
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<uint8_t>(hex_value(text[2 * i]) << 4 | hex_value(text[2 * i + 1]));
  }
  return out;
}

// ---- files ---------------------------------------------------------------------------------

const char* root_file_name(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::current_user:
      return "HKCU.json";
    case RegistryRoot::local_machine:
      return "HKLM.json";
    default:
      return nullptr;
  }
}

// Write permission by the mode bits alone: the superuser gets no exception, so a read-only
// machine-wide file stays read-only for every process, as it is for a normal user.
bool mode_grants_write(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

bool root_writable(const std::string& file) {
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0) return S_ISREG(st.st_mode) && mode_grants_write(st);
  // No file yet: the nearest existing folder decides.
  std::string folder = file.substr(0, file.rfind('/'));
  while (!folder.empty()) {
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && mode_grants_write(st);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) break;
    folder.resize(slash);
  }
  return false;
}

bool make_folders(const std::string& folder) {
  std::string path;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    path = folder.substr(0, pos);
    if (path.empty()) continue;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool replace_file(const std::string& file, const Json::Value& tree) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  builder["emitUTF8"] = true;
  const std::string bytes = Json::writeString(builder, tree) + "\n";
  std::string temp = file + ".XXXXXX";
  int fd = ::mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  std::string folder = file.substr(0, file.rfind('/'));
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // The renamed file keeps its identity: the next read in this process needs no parse.
  Snapshot snap;
  snap.exists = true;
  snap.identity = identity_of(st);
  snap.tree = std::make_shared<const Json::Value>(tree);
  std::lock_guard<std::mutex> guard(g_cache_lock);
  cache()[file] = snap;
  return true;
}

// Runs `change` on the current tree of a root under its lock and stores the result when the
// change reports ok and says it changed something.
template <typename Change>
long change_root(RegistryRoot root, Change change) {
  const std::string file = registry_file(root);
  if (file.empty()) return reg_status::invalid_handle;
  if (!root_writable(file)) return reg_status::access_denied;
  const std::string folder = file.substr(0, file.rfind('/'));
  if (!make_folders(folder)) return reg_status::access_denied;
  int lock = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return reg_status::access_denied;
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  long status;
  Snapshot snap = load(file);
  if (snap.corrupt) {
    status = reg_status::corrupt_store;
  } else {
    Json::Value tree = *snap.tree;
    bool changed = false;
    status = change(tree, &changed);
    if (status == reg_status::ok && changed && !replace_file(file, tree)) status = reg_status::access_denied;
  }
  ::close(lock);  // releases the flock
  return status;
}

}  // namespace

bool registry_names_equal(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (fold(next_code_point(a.data(), a.size(), i)) != fold(next_code_point(b.data(), b.size(), j))) return false;
  }
  return i == a.size() && j == b.size();
}

std::string registry_folder() {
  const char* dir = std::getenv("PALVO_REGISTRY_DIR");
  std::string folder;
  if (dir != nullptr && dir[0] != '\0') {
    folder = dir;
  } else {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
      folder = std::string(config) + "/palvo/registry";
    } else {
      const char* home = std::getenv("HOME");
      folder = std::string(home != nullptr ? home : "") + "/.config/palvo/registry";
    }
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string registry_file(RegistryRoot root) {
  const char* name = root_file_name(root);
  return name != nullptr ? registry_folder() + "/" + name : std::string();
}

bool registry_parse_check(const std::string& bytes) {
  Json::Value tree;
  return bytes.size() <= kMaxFileBytes && parse_tree(bytes, &tree);
}

long RegistryKey::open(RegistryRoot root, const std::string& path, unsigned access, bool create,
                       std::unique_ptr<RegistryKey>* out) {
  out->reset();
  const std::string file = registry_file(root);
  if (file.empty()) return reg_status::invalid_handle;
  std::vector<std::string> segments = split_path(path);
  if ((access & registry_write) != 0 && !root_writable(file)) return reg_status::access_denied;
  if (create) {
    long status = change_root(root, [&](Json::Value& tree, bool* changed) {
      // Only a key that is not there yet changes the file.
      *changed = find_key(tree, segments) == nullptr;
      if (*changed) find_key_for_change(tree, segments, true);
      return reg_status::ok;
    });
    if (status != reg_status::ok) return status;
  } else if (find_key(*load(file).tree, segments) == nullptr) {
    return reg_status::not_found;
  }
  out->reset(new RegistryKey(root, std::move(segments), path, access));
  return reg_status::ok;
}

long RegistryKey::query_value(const std::string& name, RegistryValue* out) const {
  if ((access_ & registry_read) == 0) return reg_status::access_denied;
  const Snapshot snap = load(registry_file(root_));
  const Json::Value* key = find_key(*snap.tree, segments_);
  if (key == nullptr) return reg_status::not_found;
  bool found = false;
  const std::string member = find_member((*key)["values"], name, &found);
  if (!found) return reg_status::not_found;
  const Json::Value& v = (*key)["values"][member];
  out->type = v["type"].asUInt();
  out->data = from_hex(v["data"].asString());
  return reg_status::ok;
}

long RegistryKey::set_value(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) {
  if ((access_ & registry_write) == 0) return reg_status::access_denied;
  return change_root(root_, [&](Json::Value& tree, bool* changed) {
    Json::Value* key = find_key_for_change(tree, segments_, false);
    if (key == nullptr) return reg_status::not_found;
    bool found = false;
    std::string member = find_member((*key)["values"], name, &found);
    if (!found) member = name;
    Json::Value value(Json::objectValue);
    value["type"] = type;
    value["data"] = to_hex(data);
    (*key)["values"][member] = value;
    *changed = true;
    return reg_status::ok;
  });
}

long RegistryKey::delete_value(const std::string& name) {
  if ((access_ & registry_write) == 0) return reg_status::access_denied;
  return change_root(root_, [&](Json::Value& tree, bool* changed) {
    Json::Value* key = find_key_for_change(tree, segments_, false);
    if (key == nullptr) return reg_status::not_found;
    bool found = false;
    const std::string member = find_member((*key)["values"], name, &found);
    if (!found) return reg_status::not_found;
    (*key)["values"].removeMember(member);
    *changed = true;
    return reg_status::ok;
  });
}

long RegistryKey::delete_subkey(const std::string& name) {
  std::string path = path_;
  path.append("\\").append(name);
  if (split_path(name).size() != 1) return reg_status::not_found;
  return registry_delete_key(root_, path);
}

long RegistryKey::subkey_count(uint32_t* count) const {
  *count = 0;
  if ((access_ & registry_read) == 0) return reg_status::access_denied;
  const Json::Value* key = find_key(*load(registry_file(root_)).tree, segments_);
  if (key == nullptr) return reg_status::not_found;
  *count = (*key)["keys"].size();
  return reg_status::ok;
}

long RegistryKey::subkey_name(uint32_t index, std::string* name) const {
  if ((access_ & registry_read) == 0) return reg_status::access_denied;
  const Json::Value* key = find_key(*load(registry_file(root_)).tree, segments_);
  if (key == nullptr) return reg_status::not_found;
  const Json::Value& keys = (*key)["keys"];
  if (index >= keys.size()) return reg_status::no_more_items;
  auto it = keys.begin();
  for (uint32_t i = 0; i < index; ++i) ++it;
  *name = it.name();
  return reg_status::ok;
}

long registry_delete_key(RegistryRoot root, const std::string& path) {
  std::vector<std::string> segments = split_path(path);
  if (segments.empty()) return reg_status::access_denied;  // a root is never deleted
  return change_root(root, [&](Json::Value& tree, bool* changed) {
    const std::string last = segments.back();
    std::vector<std::string> parent_path(segments.begin(), segments.end() - 1);
    Json::Value* parent = find_key_for_change(tree, parent_path, false);
    if (parent == nullptr) return reg_status::not_found;
    bool found = false;
    const std::string member = find_member((*parent)["keys"], last, &found);
    if (!found) return reg_status::not_found;
    const Json::Value& children = (*parent)["keys"][member]["keys"];
    if (children.isObject() && children.size() > 0) return reg_status::access_denied;
    (*parent)["keys"].removeMember(member);
    *changed = true;
    return reg_status::ok;
  });
}

}  // namespace qx::platform
