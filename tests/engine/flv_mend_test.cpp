// An FLV cut short by a failed write: mended, it ends at its last whole tag and states the
// duration of what it holds.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/flv_mend.h"
#include "framework/files/file_helpers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/media_end.h"

namespace palvo::test {
namespace {

struct Packet {
  std::string kind;
  int64_t pos;
};

// Where each packet's tag starts in the file, in file order.
std::vector<Packet> packet_positions(const std::string& path) {
  std::vector<Packet> packets;
  const ProgramResult r =
      run_program({"ffprobe", "-v", "error", "-show_entries", "packet=codec_type,pos", "-of", "csv=p=0", path});
  for (const std::string& line : split_lines(r.out)) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) packets.push_back(Packet{line.substr(0, comma), std::atoll(line.c_str() + comma + 1)});
  }
  return packets;
}

TEST_F(EngineTest, ACutFlvEndsAtItsLastWholeTagAndStatesWhatItHolds) {
  const std::string whole = dir_.file("whole.flv");
  ASSERT_EQ(engine().set_output(target_for(whole)), 0);
  ASSERT_GE(engine().init(small_video(), stereo_audio()), 0);
  engine().start();
  Producer producer(160, 120);
  producer.start();
  ASSERT_TRUE(producer.wait_pushed(30));
  producer.finish();
  engine().stop();
  ASSERT_EQ(engine().write_error, 0);

  const std::string bytes = read_all(whole);
  const std::vector<Packet> packets = packet_positions(whole);
  ASSERT_GT(packets.size(), 20u);
  size_t k = packets.size() / 2;
  while (k + 1 < packets.size() && packets[k + 1].pos - packets[k].pos < 40) ++k;
  ASSERT_LT(k + 1, packets.size());
  const int64_t tag = packets[k].pos;
  const int64_t next = packets[k + 1].pos;
  int64_t first_picture = -1;
  for (const Packet& p : packets)
    if (p.kind == "video" && first_picture < 0) first_picture = p.pos;

  const struct {
    const char* where;
    int64_t cut;
    int64_t kept;  // the size of the mended file; 0: nothing worth keeping
  } cases[] = {
      {"in a tag's header", tag + 5, tag},
      {"in a tag's data", tag + 20, tag},
      {"in the size after a tag", next - 2, tag},
      {"right after a whole tag", next, next},
      {"before the first whole picture", first_picture + 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string path = dir_.file("cut.flv");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), c.cut);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const bool mended = mend_cut_flv(fd);
    ::close(fd);
    if (c.kept == 0) {
      EXPECT_FALSE(mended);
      continue;
    }
    EXPECT_TRUE(mended);
    EXPECT_EQ(static_cast<int64_t>(qx::utils::file_size(path)), c.kept);
    const FileEnd end = read_to_end(path);
    EXPECT_TRUE(plays_to_its_end(end));
    EXPECT_GT(end.claimed, 0.3);
  }
}

}  // namespace
}  // namespace palvo::test
