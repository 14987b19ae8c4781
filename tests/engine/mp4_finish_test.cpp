// Fragmented MP4 files as ffmpeg writes them in several forms: given one index at the end they
// hold the very same packets as a plain MP4; cut anywhere, they keep their whole fragments.

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/mp4_finish.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/media_end.h"
#include "tests/engine/mp4_layout.h"

namespace palvo::test {
namespace {

// Every packet as ffprobe reads it: stream, stamps, size and whether it is a key frame. (Lengths
// are left out: ffprobe takes some of them from the neighbours' stamps in a fragmented file; the
// ends they make are checked with the file's duration.)
std::vector<std::string> packets(const std::string& path) {
  std::vector<std::string> lines =
      split_lines(run_program({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts,dts,size,flags",
                               "-of", "csv=p=0", path})
                      .out);
  // Of the flags only the key mark: the discard mark of the sound's priming is read from a plain
  // file only.
  for (std::string& line : lines) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    if (fields.size() >= 5) line = fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4][0];
  }
  return lines;
}

std::string decoding_errors(const std::string& path) {
  return run_program({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, true).out;
}

bool with_file(const std::string& path, bool (*step)(int fd)) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = step(fd);
  ::close(fd);
  return done;
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

struct Source {
  const char* name;
  std::vector<std::string> arguments;  // after the inputs
};

// Six seconds of a moving picture (with B-frames) and a tone, in the fragment forms of ffmpeg.
const Source kSources[] = {
    {"one-second-fragments-with-edits",
     {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-movflags",
      "+frag_keyframe+delay_moov+default_base_moof", "-frag_duration", "1000000"}},
    {"picture-only-explicit-offsets",
     {"-an", "-c:v", "libx264", "-preset", "veryfast", "-g", "10", "-movflags", "+frag_keyframe+empty_moov"}},
    {"one-index-a-track",
     {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-movflags", "+empty_moov+separate_moof",
      "-frag_duration", "500000"}},
};

class Mp4Finish : public EngineTest {
 protected:
  std::string make(const Source& source) {
    const std::string path = dir_.file(std::string(source.name) + ".mp4");
    std::vector<std::string> command = {
        "ffmpeg", "-nostdin", "-v", "error",         "-y", "-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=6",
        "-f",     "lavfi",    "-i", "sine=f=440:d=6"};
    command.insert(command.end(), source.arguments.begin(), source.arguments.end());
    command.push_back(path);
    EXPECT_EQ(run_program(command, true).out, "") << source.name;
    return path;
  }
};

TEST_F(Mp4Finish, AFragmentedFileBecomesAPlainOneWithTheSamePackets) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    const std::string path = make(source);
    const std::vector<std::string> before = packets(path);
    ASSERT_GE(before.size(), 150u);
    ASSERT_GT(mp4_top_boxes(read_all(path)).size(), 6u) << "ffmpeg wrote no fragments";

    ASSERT_TRUE(with_file(path, index_fragmented_mp4));
    EXPECT_EQ(packets(path), before);
    // Its duration is where its content ends, and all of it decodes.
    EXPECT_TRUE(plays_to_its_end(read_to_end(path)));
    const std::string data = read_all(path);
    EXPECT_EQ(data.substr(4, 8), "ftypisom");
    int indexes = 0;
    for (const Mp4TopBox& box : mp4_top_boxes(data)) {
      EXPECT_NE(box.type, "moof");
      indexes += box.type == "moov" ? 1 : 0;
    }
    EXPECT_EQ(indexes, 1);
    EXPECT_FALSE(with_file(path, index_fragmented_mp4)) << "a plain file is left as it is";
    EXPECT_TRUE(read_all(path) == data);
  }
}

// A file cut in the first index, inside a fragment's index, right after it, inside its media
// data and right after it: what is left reads without a complaint, as the packets it began with.
TEST_F(Mp4Finish, ACutFileKeepsItsWholeFragments) {
  const std::string path = make(kSources[0]);
  const std::string whole = read_all(path);
  const std::vector<std::string> all = packets(path);
  const std::vector<Mp4TopBox> boxes = mp4_top_boxes(whole);
  ASSERT_GE(boxes.size(), 8u);
  ASSERT_EQ(boxes[4].type, "moof");
  ASSERT_EQ(boxes[5].type, "mdat");
  const struct {
    const char* where;
    size_t at;
    size_t kept;  // where the mended file ends
  } cuts[] = {
      {"in the first index", boxes[1].at + 20, 0},
      {"in an index", boxes[4].at + 30, boxes[4].at},
      {"after an index", boxes[5].at, boxes[4].at},
      {"in the header of media data", boxes[5].at + 5, boxes[4].at},
      {"in media data", boxes[5].at + boxes[5].size / 2, boxes[4].at},
      {"after a fragment", boxes[5].at + boxes[5].size, boxes[5].at + boxes[5].size},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.where);
    write_file(path, whole.substr(0, cut.at));
    const bool kept_fragments = with_file(path, mend_cut_mp4);
    EXPECT_EQ(kept_fragments, cut.kept != 0);
    if (!kept_fragments) continue;
    EXPECT_EQ(read_all(path).size(), cut.kept);
    EXPECT_EQ(decoding_errors(path), "");
    const std::vector<std::string> left = packets(path);
    ASSERT_GT(left.size(), 0u);
    ASSERT_LT(left.size(), all.size());
    EXPECT_TRUE(std::equal(left.begin(), left.end(), all.begin()));
    // And it can still be given its index.
    EXPECT_TRUE(with_file(path, index_fragmented_mp4));
    EXPECT_EQ(packets(path), left);
  }
  // A whole file is left as it is.
  write_file(path, whole);
  EXPECT_TRUE(with_file(path, mend_cut_mp4));
  EXPECT_TRUE(read_all(path) == whole);
}

}  // namespace
}  // namespace palvo::test
