#pragma once
// The file a recording writes: opened by us and handed to the muxer through an I/O context of our
// own, so that a failed write (a full disk, a file-size limit, an I/O error) is seen at once and
// loses nothing. From the first failure on, what the muxer writes is held in memory; finish()
// gives back the room kept aside in the file's folder and then writes what was held, so that the
// end of the file (an MP4's index, an FLV's duration) still reaches the disk.
//
// The room is an unnamed file in the same folder holding disk blocks, where the file system can
// do that: space that something else filling the disk cannot take. It disappears with the
// process, whatever way the process ends.
//
// One thread uses an OutputFile (the muxer's); error() may be read from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg_handles.h"

class OutputFile {
 public:
  enum class Room { Kept, NoRoom, Unsupported };

  // Creates a new file: a name that is taken (by a file, a folder, a link of any kind) gives
  // AVERROR(EEXIST), so that nothing that is there is ever emptied or written through. 0, or the
  // open's error as an FFmpeg code (AVERROR(ENOENT) for a folder that does not exist ...).
  static int create(const std::string& path, std::unique_ptr<OutputFile>* file);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  AVIOContext* io() const { return io_.get(); }
  // The first failed write's FFmpeg error; 0 while every write reached the disk.
  int error() const { return error_.load(); }
  // What the file holds once everything is written, held bytes included.
  int64_t size() const { return end_; }
  // Bytes this user may still write in the file's folder; -1 when unknown.
  int64_t free_space() const;
  // Keeps at least `bytes` of the folder's space aside (the room only grows). NoRoom when the
  // space is not there; Unsupported when the file system cannot keep space aside.
  Room keep_room(int64_t bytes);
  int64_t room() const { return room_bytes_; }

  // The box the muxer writes next (at the file's current end) shows on the disk as free space
  // until reveal_box(): a file cut meanwhile reads as it did before the box. For an MP4 fragment,
  // whose index would otherwise point at media data that never reached the disk.
  void conceal_next_box();
  void reveal_box();

  // Writes out the I/O buffer, gives the room back and writes what was held. True when the file
  // holds everything the muxer wrote.
  bool finish();
  // The open descriptor (read and write), for mending the file.
  int fd() const { return fd_; }
  bool regular_file() const;
  // Removes the file's name, but only while the name still leads to this file: whatever someone
  // else put in its place stays. True when it was removed.
  bool remove();

 private:
  OutputFile(int fd, std::string path);
  // The I/O context's callbacks; neither throws.
  static int write_packet(void* opaque, uint8_t* data, int size) noexcept;
  static int64_t seek(void* opaque, int64_t offset, int whence) noexcept;
  // Writes what the muxer hands over at the current position.
  void take(uint8_t* data, int size);
  void hold(int64_t at, const uint8_t* data, size_t size);
  // Writes at `at`, or holds the bytes once a write has failed.
  void write_or_hold(int64_t at, const uint8_t* data, size_t size);
  void release_room();

  struct Held {
    int64_t at;
    std::vector<uint8_t> bytes;
  };

  int fd_ = -1;
  std::string path_;
  std::string folder_;
  IoContextPtr io_;
  int64_t position_ = 0;
  int64_t end_ = 0;
  std::atomic<int> error_{0};
  std::vector<Held> held_;
  // The box being concealed: where it begins and its real type, once its header went out.
  bool concealing_ = false;
  int64_t concealed_at_ = -1;
  uint8_t concealed_type_[4] = {};
  int room_fd_ = -1;
  bool room_unsupported_ = false;
  int64_t room_bytes_ = 0;
};
