#include "framework/zip/zip_archive.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <new>

#include "framework/common/buffer.h"
#include "framework/files/file_helpers.h"
#include "framework/text/text_convert.h"
#include "framework/zip/zip_cipher.h"
#include "framework/zip/zip_memory_file.h"

namespace qx::utils {

namespace {

// Entry names this long or longer are not taken (the library's name limit).
constexpr size_t kMaxEntryName = 256;

struct Unzip_Closer {
  void operator()(unzFile archive) const { unzClose(archive); }
};
using Unzip_Handle = std::unique_ptr<void, Unzip_Closer>;

Unzip_Handle open_archive(Zip_Memory_File& file) {
  return Unzip_Handle(unzOpen2_64("", file.functions()));
}

// The current entry's stored name; false when it is too long to be taken whole.
bool current_name(unzFile archive, unz_file_info64& info, std::string& name) {
  char text[kMaxEntryName + 1] = {};
  if (unzGetCurrentFileInfo64(archive, &info, text, sizeof text, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.size_filename >= kMaxEntryName) return false;
  name.assign(text, info.size_filename);
  return true;
}

// Compresses `size` bytes with raw deflate behind what `out` holds.
bool deflate_into(const void* data, uint32_t size, std::vector<uint8_t>& out) {
  z_stream stream{};
  if (deflateInit2(&stream, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const size_t offset = out.size();
  bool ok = true;
  try {
    out.resize(offset + deflateBound(&stream, size));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) {
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = size;
    stream.next_out = out.data() + offset;
    stream.avail_out = static_cast<uInt>(out.size() - offset);
    ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(offset + stream.total_out);
  }
  deflateEnd(&stream);
  return ok;
}

// Inflates raw deflate data that must give exactly `expected` bytes.
bool inflate_exactly(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  bool ok = true;
  try {
    out.assign(expected + 1, 0);  // one byte more shows a stream longer than declared
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    ok = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == expected;
    out.resize(expected);
  }
  inflateEnd(&stream);
  return ok;
}

// Unpacks the current entry. Its header is untrusted: the entry may unpack to at most the
// entry limit, must give exactly the size it declares, and its CRC must match. The library
// hands over the stored bytes; decryption and inflation are ours, so both are bounded here.
bool read_current_entry(unzFile archive, size_t archive_size, const std::string& password,
                        std::vector<uint8_t>& out) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.uncompressed_size > kMaxZipEntryBytes || info.compressed_size > archive_size) return false;
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return false;
  const bool encrypted = (info.flag & 1) != 0;
  if (encrypted && password.empty()) return false;

  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) return false;
  std::vector<uint8_t> stored;
  bool ok = true;
  try {
    stored.assign(static_cast<size_t>(info.compressed_size), 0);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  size_t total = 0;
  while (ok && total < stored.size()) {
    const int got = unzReadCurrentFile(archive, stored.data() + total, static_cast<unsigned>(stored.size() - total));
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  unzCloseCurrentFile(archive);
  if (!ok || total != stored.size()) return false;

  size_t skip = 0;
  if (encrypted) {
    if (stored.size() < Zip_Cipher::kHeaderSize) return false;
    // Archives written as a stream check against the time instead of the CRC.
    const uint8_t check = (info.flag & 8) ? static_cast<uint8_t>(info.dosDate >> 8) : static_cast<uint8_t>(info.crc >> 24);
    Zip_Cipher cipher(password);
    if (!cipher.open_header(stored.data(), check)) return false;
    cipher.decrypt(stored.data() + Zip_Cipher::kHeaderSize, stored.size() - Zip_Cipher::kHeaderSize);
    skip = Zip_Cipher::kHeaderSize;
  }
  const size_t expected = static_cast<size_t>(info.uncompressed_size);
  if (info.compression_method == Z_DEFLATED) {
    if (!inflate_exactly(stored.data() + skip, stored.size() - skip, expected, out)) return false;
  } else {
    if (stored.size() - skip != expected) return false;
    out.assign(stored.begin() + static_cast<std::ptrdiff_t>(skip), stored.end());
  }
  return crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size())) == info.crc;
}

zip_fileinfo entry_time_now() {
  zip_fileinfo info{};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
  info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  return info;
}

// Appends the current entry's bytes to `out`: 0, or -1 with `out` unchanged.
int append_current_entry(unzFile archive, size_t archive_size, const std::string& password,
                         qx::common::Buffer& out) {
  std::vector<uint8_t> bytes;
  if (!read_current_entry(archive, archive_size, password, bytes)) return -1;
  if (bytes.empty()) return 0;
  return out.append(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size() ? 0 : -1;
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

// Writes the current entry below `destination`; false when it cannot be read or written.
bool extract_current_entry(unzFile archive, size_t archive_size, const std::string& destination,
                           const std::string& relative, const std::string& password) {
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos && ensure_directory_path(path_join(destination, relative.substr(0, slash))) != 0) {
    return false;
  }
  if (relative.back() == '/') return true;  // a folder entry: made above
  std::vector<uint8_t> bytes;
  if (!read_current_entry(archive, archive_size, password, bytes)) return false;
  if (ensure_directory_path(destination) != 0) return false;
  const int written = write_file(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                 path_join(destination, relative), false);
  return written == static_cast<int>(bytes.size());
}

}  // namespace

int zip_buffer(const void* data, uint32_t length, qx::common::Buffer& out, const std::string& password) {
  if (data == nullptr && length > 0) return -1;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), length);

  // The entry's stored bytes: the encryption header when there is a password, then the
  // compressed input, encrypted after the header.
  std::vector<uint8_t> stored;
  std::unique_ptr<Zip_Cipher> cipher;
  if (!password.empty()) {
    cipher = std::make_unique<Zip_Cipher>(password);
    const auto header = cipher->make_header(static_cast<uint32_t>(crc));
    stored.assign(header.begin(), header.end());
  }
  const size_t header_size = stored.size();
  if (!deflate_into(data, length, stored)) return -1;
  if (cipher) cipher->encrypt(stored.data() + header_size, stored.size() - header_size);
  if (stored.size() > UINT32_MAX) return -1;

  Zip_Memory_File file(stored.size() + 1024);
  zipFile archive = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, file.functions());
  if (archive == nullptr) return -1;
  zip_fileinfo info = entry_time_now();
  int result = zipOpenNewFileInZip4_64(archive, "-", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 8, 1,
                                       -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, cipher ? 1 : 0, 0);
  if (result == ZIP_OK) result = zipWriteInFileInZip(archive, stored.data(), static_cast<unsigned>(stored.size()));
  // The central directory is written on close: a failure there leaves a broken archive.
  if (result == ZIP_OK) result = zipCloseFileInZipRaw64(archive, length, crc);
  const int closed = zipClose(archive, nullptr);
  if (result == ZIP_OK) result = closed;
  if (result == ZIP_OK && file.error() != 0) result = ZIP_ERRNO;
  if (result != ZIP_OK) return result;

  const size_t size = file.position();
  if (size > 0 && out.append(file.bytes(), static_cast<uint32_t>(size)) != size) return -1;
  return 0;
}

int unzip_first(const void* data, uint32_t length, qx::common::Buffer& out, const std::string& password) {
  Zip_Memory_File file(data, length);
  Unzip_Handle archive = open_archive(file);
  return archive ? append_current_entry(archive.get(), file.size(), password, out) : -1;
}

int unzip_entry(const void* data, uint32_t length, const std::string& entry_name, qx::common::Buffer& out,
                const std::string& password) {
  if (entry_name.size() >= kMaxEntryName) return -1;
  Zip_Memory_File file(data, length);
  Unzip_Handle archive = open_archive(file);
  if (!archive) return -1;
  // Our own walk rather than the library's look-up, which trusts stored name lengths.
  for (int at = unzGoToFirstFile(archive.get()); at == UNZ_OK; at = unzGoToNextFile(archive.get())) {
    unz_file_info64 info{};
    std::string name;
    if (current_name(archive.get(), info, name) && compare_nocase(name.c_str(), entry_name.c_str()) == 0) {
      return append_current_entry(archive.get(), file.size(), password, out);
    }
  }
  return -1;
}

int unzip_to_folder(const void* data, uint32_t length, const std::string& destination,
                    std::vector<std::string>& names, const std::string& password) {
  names.clear();
  Zip_Memory_File file(data, length);
  Unzip_Handle archive = open_archive(file);
  if (!archive) return -1;
  for (int at = unzGoToFirstFile(archive.get()); at == UNZ_OK; at = unzGoToNextFile(archive.get())) {
    unz_file_info64 info{};
    std::string name;
    if (!current_name(archive.get(), info, name)) return -1;
    names.push_back(name);
    std::string relative;
    if (!contained_name(name, relative)) return -1;
    if (!extract_current_entry(archive.get(), file.size(), destination, relative, password)) return -1;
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
