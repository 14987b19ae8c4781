#include "framework/zip/zip_archive.h"

#include <zip.h>

#include <cstdint>
#include <memory>

#include "framework/common/buffer.h"
#include "framework/files/file_helpers.h"
#include "framework/text/text_convert.h"

namespace qx::utils {

namespace {

// Entry names this long or longer are not taken.
constexpr size_t kMaxEntryName = 256;

struct Archive_Discarder {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive_Handle = std::unique_ptr<zip_t, Archive_Discarder>;

struct Entry_Closer {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry_Handle = std::unique_ptr<zip_file_t, Entry_Closer>;

struct Source_Releaser {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source_Handle = std::unique_ptr<zip_source_t, Source_Releaser>;

// Opens the archive held in the caller's bytes, which must outlive the handle. No bytes are no
// archive (the library would take them as an empty one).
Archive_Handle open_archive(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) return nullptr;
  zip_error_t error;
  zip_error_init(&error);
  Source_Handle bytes(zip_source_buffer_create(data, length, 0, &error));
  zip_t* archive = bytes ? zip_open_from_source(bytes.get(), ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive != nullptr) bytes.release();  // the archive owns its source now
  return Archive_Handle(archive);
}

// Entry `index`'s stored name, byte for byte; false when it is too long to be taken.
bool stored_name(zip_t* archive, zip_uint64_t index, std::string& name) {
  const char* text = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  if (text == nullptr) return false;
  name = text;
  return name.size() < kMaxEntryName;
}

// Opens entry `index` for reading; `size` receives what it unpacks to. Its header is untrusted:
// the entry may unpack to at most the entry limit.
Entry_Handle open_entry(zip_t* archive, zip_uint64_t index, const std::string& password, size_t& size) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive, index, 0, &info) != 0) return nullptr;
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((info.valid & kNeeded) != kNeeded || info.size > kMaxZipEntryBytes) return nullptr;
  if (info.comp_method != ZIP_CM_STORE && info.comp_method != ZIP_CM_DEFLATE) return nullptr;
  if (info.encryption_method != ZIP_EM_NONE && info.encryption_method != ZIP_EM_TRAD_PKWARE) return nullptr;
  const bool encrypted = info.encryption_method == ZIP_EM_TRAD_PKWARE;
  if (encrypted && password.empty()) return nullptr;
  size = static_cast<size_t>(info.size);
  return Entry_Handle(zip_fopen_index_encrypted(archive, index, 0, encrypted ? password.c_str() : nullptr));
}

// Reads an open entry into `into`, which has room for `size` bytes and one more: true when the
// entry gives exactly `size` bytes. Reading goes on to the end, where the library checks the CRC.
bool read_exactly(zip_file_t* entry, uint8_t* into, size_t size) {
  size_t total = 0;
  zip_int64_t got = 0;
  while (total <= size) {
    got = zip_fread(entry, into + total, size + 1 - total);
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  return got == 0 && total == size;
}

// Appends entry `index`'s bytes to `out`; false leaves its held bytes as they were.
bool append_entry(zip_t* archive, zip_uint64_t index, const std::string& password, qx::common::Buffer& out) {
  size_t size = 0;
  Entry_Handle entry = open_entry(archive, index, password, size);
  if (!entry || !out.ensure_room(uint64_t{out.size()} + size + 1, 0)) return false;
  if (!read_exactly(entry.get(), out.write_ptr(), size)) return false;
  out.commit(static_cast<uint32_t>(size));
  *out.write_ptr() = 0;  // held bytes read as text, as append() keeps them
  return true;
}

// append_entry for the archive in `data`. When that lies in `out`'s own block, growing `out`
// would move it under the reader: the entry goes through a buffer of its own then.
int append_entry_of(zip_t* archive, zip_uint64_t index, const void* data, const std::string& password,
                    qx::common::Buffer& out) {
  if (!out.contains(data)) return append_entry(archive, index, password, out) ? 0 : -1;
  qx::common::Buffer entry;
  if (!append_entry(archive, index, password, entry)) return -1;
  return out.append(entry.read_ptr(), entry.size()) == entry.size() ? 0 : -1;
}

// A name that stays below the destination: relative, no drive, no ".." part ("\" separates
// too). Returns it with "/" as the only separator.
bool contained_name(const std::string& stored, std::string& relative) {
  relative = stored;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  if (relative.empty() || relative[0] == '/') return false;
  if (relative.size() >= 2 && relative[1] == ':') return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Writes entry `index` below `destination`; false when it cannot be read or written.
bool extract_entry(zip_t* archive, zip_uint64_t index, const std::string& destination, const std::string& relative,
                   const std::string& password) {
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos && ensure_directory_path(path_join(destination, relative.substr(0, slash))) != 0) {
    return false;
  }
  if (relative.back() == '/') return true;  // a folder entry: made above
  qx::common::Buffer bytes;
  if (!append_entry(archive, index, password, bytes)) return false;
  if (ensure_directory_path(destination) != 0) return false;
  const int written = write_file(reinterpret_cast<const char*>(bytes.read_ptr()), static_cast<int>(bytes.size()),
                                 path_join(destination, relative), false);
  return written == static_cast<int>(bytes.size());
}

// The library's error for a failed step on `archive`, as a negative code.
int library_error(zip_t* archive) {
  const int code = zip_error_code_zip(zip_get_error(archive));
  return code > 0 ? -code : -1;
}

// Appends the whole of the finished archive in `area` to `out`; false when it cannot be held.
bool append_area(zip_source_t* area, qx::common::Buffer& out) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_source_stat(area, &info) != 0 || (info.valid & ZIP_STAT_SIZE) == 0) return false;
  // The buffer's limit (32-bit sizes) bounds the archive.
  if (!out.ensure_room(uint64_t{out.size()} + info.size + 1, 0)) return false;
  if (zip_source_open(area) != 0) return false;
  zip_uint64_t total = 0;
  while (total < info.size) {
    const zip_int64_t got = zip_source_read(area, out.write_ptr() + total, info.size - total);
    if (got <= 0) break;
    total += static_cast<zip_uint64_t>(got);
  }
  zip_source_close(area);
  if (total != info.size) return false;
  out.commit(static_cast<uint32_t>(total));
  *out.write_ptr() = 0;  // held bytes read as text, as append() keeps them
  return true;
}

}  // namespace

int zip_buffer(const void* data, uint32_t length, qx::common::Buffer& out, const std::string& password) {
  if (data == nullptr && length > 0) return -1;
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into `area`, which outlives the archive's close so it can be read.
  Source_Handle area(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_t* opened = area ? zip_open_from_source(area.get(), ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (opened == nullptr) return -1;
  zip_source_keep(area.get());  // one reference for the archive, one for `area`
  Archive_Handle archive(opened);

  zip_source_t* input = zip_source_buffer(archive.get(), data, length, 0);
  if (input == nullptr) return library_error(archive.get());
  const zip_int64_t index = zip_file_add(archive.get(), "-", input, 0);
  if (index < 0) {
    zip_source_free(input);
    return library_error(archive.get());
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, 8) != 0) return library_error(archive.get());
  if (!password.empty() && zip_file_set_encryption(archive.get(), entry, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
    return library_error(archive.get());
  }
  // The data is packed and the central directory written on close.
  if (zip_close(archive.get()) != 0) return library_error(archive.get());
  archive.release();  // closed and freed

  return append_area(area.get(), out) ? 0 : -1;
}

int unzip_first(const void* data, uint32_t length, qx::common::Buffer& out, const std::string& password) {
  Archive_Handle archive = open_archive(data, length);
  if (!archive || zip_get_num_entries(archive.get(), 0) < 1) return -1;
  return append_entry_of(archive.get(), 0, data, password, out);
}

int unzip_entry(const void* data, uint32_t length, const std::string& entry_name, qx::common::Buffer& out,
                const std::string& password) {
  if (entry_name.size() >= kMaxEntryName) return -1;
  Archive_Handle archive = open_archive(data, length);
  if (!archive) return -1;
  // Our own walk rather than the library's look-up, which knows no ASCII case folding.
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t at = 0; at < count; ++at) {
    const auto index = static_cast<zip_uint64_t>(at);
    std::string name;
    if (stored_name(archive.get(), index, name) && compare_nocase(name.c_str(), entry_name.c_str()) == 0) {
      return append_entry_of(archive.get(), index, data, password, out);
    }
  }
  return -1;
}

int unzip_to_folder(const void* data, uint32_t length, const std::string& destination,
                    std::vector<std::string>& names, const std::string& password) {
  names.clear();
  Archive_Handle archive = open_archive(data, length);
  if (!archive) return -1;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t at = 0; at < count; ++at) {
    const auto index = static_cast<zip_uint64_t>(at);
    std::string name;
    if (!stored_name(archive.get(), index, name)) return -1;
    names.push_back(name);
    std::string relative;
    if (!contained_name(name, relative)) return -1;
    if (!extract_entry(archive.get(), index, destination, relative, password)) return -1;
  }
  return 0;
}

int unzip_file_to_folder(const std::string& destination, const std::string& archive_path,
                         std::vector<std::string>& names, const std::string& password) {
  names.clear();
  qx::common::Buffer bytes;
  if (read_file(archive_path, bytes, false) < 0) return -1;
  return unzip_to_folder(bytes.read_ptr(), bytes.size(), destination, names, password);
}

}  // namespace qx::utils
