// The file a recording writes: a box written while it is concealed shows on the disk as free
// space until it is revealed, also when its writing failed and waited for room.

#include <unistd.h>

#include <memory>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

#include "engine/output_file.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/small_volume.h"

namespace palvo::test {
namespace {

// A box of `size` bytes: its size, its type, then filler.
std::string box(const std::string& type, size_t size) {
  std::string data(size, 'x');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>(size >> (24 - 8 * i));
  data.replace(4, 4, type);
  return data;
}

void write(OutputFile& file, const std::string& data) {
  avio_write(file.io(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

TEST(OutputFileBoxes, AConcealedBoxIsFreeSpaceOnTheDiskUntilItIsRevealed) {
  TempDir dir;
  const std::string path = dir.file("boxes.mp4");
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(OutputFile::create(path, &file), 0);
  const std::string first = box("moov", 100);
  const std::string concealed = box("moof", 200000);  // more than one write of the I/O buffer
  const std::string after = box("mdat", 5000);
  write(*file, first);
  file->conceal_next_box();
  write(*file, concealed);
  write(*file, after);
  avio_flush(file->io());
  EXPECT_EQ(read_all(path), first + box("free", 200000) + after);
  file->reveal_box();
  EXPECT_EQ(read_all(path), first + concealed + after);
  EXPECT_TRUE(file->finish());
  EXPECT_EQ(read_all(path), first + concealed + after);
}

// The concealed box's writing fails for want of room: it waits in memory with its type, which
// reaches the disk after it once there is room.
TEST(OutputFileBoxes, AConcealedBoxThatWaitedForRoomIsRevealedAfterItsBytes) {
  SmallVolume volume(1 << 20);
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string path = volume.file("boxes.mp4");
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(OutputFile::create(path, &file), 0);
  const std::string first = box("moov", 100);
  const std::string concealed = box("moof", 300000);
  write(*file, first);
  avio_flush(file->io());
  ASSERT_GT(volume.fill(), 0);
  file->conceal_next_box();
  write(*file, concealed);
  file->reveal_box();
  EXPECT_EQ(file->error(), AVERROR(ENOSPC));
  ASSERT_EQ(::unlink(volume.file("filler").c_str()), 0);
  EXPECT_TRUE(file->finish());
  EXPECT_EQ(read_all(path), first + concealed);
}

}  // namespace
}  // namespace palvo::test
