// A recording whose file cannot grow any more: the folder running out of room, another program
// filling the disk, a write refused for good, memory running out where the muxer writes or on the
// encoder thread. Each ends the recording at once, tells the caller, and leaves a file that plays
// to its end.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "framework/files/file_helpers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/media_end.h"
#include "tests/support/descriptors.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/small_volume.h"

namespace palvo::test {
namespace {

// Waits for the engine to say that the recording ended by itself; its reason, or 0 after the
// time limit. Hearing it takes memory, as it does where the word is passed on to a window.
class EndedEarly {
 public:
  EndedEarly() {
    engine().set_ended_early_handler([this](int error) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reasons_.push_back(error);
      }
      ended_after_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
      ++calls_;
      reason_ = error;
    });
  }
  ~EndedEarly() { engine().set_ended_early_handler(nullptr); }
  // `each_pass` runs every 20 ms meanwhile.
  int wait(const std::function<void()>& each_pass = [] {}, int timeout_ms = 60000) const {
    for (int waited = 0; reason_ == 0 && waited < timeout_ms; waited += 20) {
      each_pass();
      sleep_ms(20);
    }
    return reason_;
  }
  int calls() const { return calls_; }
  // Call right before the engine starts.
  void starting() { started_ = std::chrono::steady_clock::now(); }
  // Seconds from the start to the early end: no earlier than the recording time at which the
  // recording ended.
  double ended_after() const { return ended_after_; }

 private:
  std::chrono::steady_clock::time_point started_;
  std::atomic<double> ended_after_{0};
  std::atomic<int> reason_{0};
  std::atomic<int> calls_{0};
  std::mutex mutex_;
  std::vector<int> reasons_;
};

// The process writes no file beyond `bytes` while this lives (as on a volume with a file-size
// limit); a write across it is cut short and the next one refused.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    struct rlimit limited = before_;
    limited.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  void (*previous_)(int);
  struct rlimit before_ {};
  bool set_ = false;
};

class OutputRoom : public EngineTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string name() const { return std::string("clip.") + GetParam(); }
  // Records `producer`'s noise with sound into `path` until some of it is on the disk.
  void record_until_some_is_written(const std::string& path, Producer& producer) {
    ASSERT_EQ(engine().set_output(target_for(path)), 0);
    ASSERT_GE(engine().init(small_video(320, 240), stereo_audio()), 0);
    engine().start();
    producer.start();
    for (int waited = 0; qx::utils::file_size(path) < 65536 && waited < 30000; waited += 20) sleep_ms(20);
    ASSERT_GE(qx::utils::file_size(path), 65536u);
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, OutputRoom, ::testing::Values("flv", "mp4"));

TEST_P(OutputRoom, TheRecordingEndsBeforeItsFolderRunsOut) {
  constexpr int64_t kVolume = 6 << 20;
  SmallVolume volume(kVolume);
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string path = volume.file(name());
  EndedEarly ended;
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  ASSERT_GE(engine().init(small_video(320, 240), stereo_audio()), 0);
  ended.starting();
  engine().start();
  Producer producer(320, 240, Producer::kNoise);  // megabytes a second
  producer.start();
  int64_t least_free = volume.free_bytes();
  const int reason = ended.wait([&] { least_free = std::min(least_free, volume.free_bytes()); });
  sleep_ms(2000);  // the stop comes two seconds later: nothing of them is recorded
  producer.finish();
  engine().stop();

  EXPECT_EQ(reason, AVERROR(ENOSPC));
  EXPECT_GT(least_free, 0) << "the recording ended only when the disk was full";
  EXPECT_EQ(ended.calls(), 1);
  EXPECT_EQ(engine().write_error, AVERROR(ENOSPC));
  const FileEnd end = read_to_end(path);
  EXPECT_TRUE(plays_to_its_end(end));
  // Nothing after the early end is recorded: neither stream reaches into the two seconds before
  // the stop. Each stream is measured from its own first packet: a muxer that allows no negative
  // decoding times moves every time later by the B-frames' delay, and the sound starts with the
  // encoder's priming frame. The pictures end with the last one queued by then. The sound may
  // run ahead of the pictures by what a late sound reader made up with silence (up to some tenths
  // of a second on a loaded machine), but never by the second after the end.
  const double picture = 1.0 * small_video().frame_rate.den / small_video().frame_rate.num;
  EXPECT_LE(end.video_end - end.video_start, ended.ended_after() + picture);
  EXPECT_LT(end.audio_end - end.audio_start, ended.ended_after() + 1.0);
  EXPECT_NEAR(engine().duration / 1e6, end.claimed, 0.05);
  // Nothing stays kept aside once the file is finished.
  const int64_t file_size = static_cast<int64_t>(qx::utils::file_size(path));
  EXPECT_GE(volume.free_bytes(), kVolume - file_size - (64 << 10));
}

// Someone else takes every free byte while we record: the end of the file still fits, in the
// room the recording kept aside.
TEST_P(OutputRoom, ADiskFilledByAnotherProgramStillGivesAWholeFile) {
  SmallVolume volume(16 << 20);
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string path = volume.file(name());
  EndedEarly ended;
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  ASSERT_GE(engine().init(small_video(), stereo_audio()), 0);
  engine().start();
  Producer producer(160, 120);
  producer.start();
  // Some of the recording is on the disk when the disk fills.
  uint64_t before_fill = 0;
  for (int waited = 0; (before_fill = qx::utils::file_size(path)) < 32768 && waited < 30000; waited += 20) sleep_ms(20);
  ASSERT_GE(before_fill, 32768u);
  EXPECT_GT(volume.fill(), 0);
  const int reason = ended.wait();
  producer.finish();
  engine().stop();

  EXPECT_EQ(reason, AVERROR(ENOSPC));
  EXPECT_EQ(engine().write_error, AVERROR(ENOSPC));
  EXPECT_GE(qx::utils::file_size(path), before_fill) << "what had reached the disk is kept";
  EXPECT_TRUE(plays_to_its_end(read_to_end(path)));
}

// A limit no room can lift (here the process's file-size limit, as a FAT volume's 4 GB): the
// write across it fails part way; the FLV keeps every tag, the MP4 every fragment that was
// written whole.
TEST_P(OutputRoom, AWriteRefusedForGoodLeavesTheFileUpToItsLastWholeTagOrFragment) {
  constexpr rlim_t kLimit = 600 << 10;
  const std::string path = dir_.file("limited." + std::string(GetParam()));
  EndedEarly ended;
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  ASSERT_GE(engine().init(small_video(320, 240), stereo_audio()), 0);
  {
    const FileSizeLimit limit(kLimit);
    ASSERT_TRUE(limit.set());
    engine().start();
    Producer producer(320, 240, Producer::kNoise);
    producer.start();
    const int reason = ended.wait();
    producer.finish();
    engine().stop();
    EXPECT_EQ(reason, AVERROR(EFBIG));
  }
  EXPECT_EQ(engine().write_error, AVERROR(EFBIG));
  EXPECT_LE(qx::utils::file_size(path), static_cast<uint64_t>(kLimit));
  const FileEnd end = read_to_end(path);
  EXPECT_TRUE(plays_to_its_end(end));
  EXPECT_GT(end.video_packets, 1);
  EXPECT_NEAR(engine().duration / 1e6, end.claimed, 0.05);
}

// Memory running out where the muxer writes (for the rest of a write cut short by the limit)
// ends the recording as the failed write itself does: the caller is told once, with the write's
// error; the process goes on, and the file keeps what was written before.
TEST_P(OutputRoom, AFaultWhereTheMuxerWritesEndsTheRecordingAsTheFailedWriteDoes) {
  if (!FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  constexpr rlim_t kLimit = 1500 << 10;
  const std::string path = dir_.file("limited." + std::string(GetParam()));
  TraceCapture trace;
  EndedEarly ended;
  OutputTarget target = target_for(path);
  target.has_audio = false;  // without sound the encoder thread allocates nothing while it records
  ASSERT_EQ(engine().set_output(target), 0);
  ASSERT_GE(engine().init(small_video(320, 240), stereo_audio()), 0);
  int failed = 0;
  {
    const FileSizeLimit limit(kLimit);
    ASSERT_TRUE(limit.set());
    engine().start();
    Producer producer(320, 240, Producer::kNoise);
    producer.start();
    // Some of the recording is on the disk first; the limit comes seconds later.
    for (int waited = 0; qx::utils::file_size(path) < 65536 && waited < 30000; waited += 20) sleep_ms(20);
    ASSERT_GE(qx::utils::file_size(path), 65536u);
    FailingAllocations out_of_memory(AllocationFault{AllocationFault::Thread::named, "encoder_thread"});
    const int reason = ended.wait();
    failed = out_of_memory.failed();
    out_of_memory.disarm();
    producer.finish();
    engine().stop();
    EXPECT_EQ(reason, AVERROR(EFBIG));
  }
  EXPECT_EQ(failed, 1);
  EXPECT_NE(trace.text().find("PALVO::THREAD::OutputFile failed: std::bad_alloc\n"), std::string::npos);
  EXPECT_EQ(ended.calls(), 1);
  EXPECT_EQ(engine().write_error, AVERROR(EFBIG));
  EXPECT_LE(qx::utils::file_size(path), static_cast<uint64_t>(kLimit));
  const FileEnd end = read_to_end(path);
  EXPECT_TRUE(plays_to_its_end(end));
  EXPECT_GT(end.video_packets, 1);
}

// A recording that ends before its first picture reaches the file keeps no file: a folder
// without room for the start (some tens of kilobytes left), a first picture whose write is
// refused. The caller still hears why.
enum class NoPicture { no_room_at_the_start, first_picture_refused };

class BeforeTheFirstPicture : public EngineTest,
                              public ::testing::WithParamInterface<std::tuple<NoPicture, const char*>> {};

INSTANTIATE_TEST_SUITE_P(Ways, BeforeTheFirstPicture,
                         ::testing::Combine(::testing::Values(NoPicture::no_room_at_the_start,
                                                              NoPicture::first_picture_refused),
                                            ::testing::Values("flv", "mp4")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == NoPicture::no_room_at_the_start
                                                  ? "NoRoomAtTheStart_"
                                                  : "FirstPictureRefused_") +
                                  std::get<1>(info.param);
                         });

TEST_P(BeforeTheFirstPicture, TheRecordingEndsAndLeavesNoFile) {
  const auto [way, format] = GetParam();
  std::optional<SmallVolume> volume;
  std::string path = dir_.file(std::string("clip.") + format);
  if (way == NoPicture::no_room_at_the_start) {
    volume.emplace(1 << 20);
    if (!volume->available()) GTEST_SKIP() << volume->why();
    ASSERT_GT(volume->fill_leaving(44 << 10), 0);
    path = volume->file(std::string("clip.") + format);
  }
  EndedEarly ended;
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  ASSERT_GE(engine().init(small_video(320, 240), stereo_audio()), 0);
  int reason = 0;
  {
    std::optional<FileSizeLimit> limit;
    if (way == NoPicture::first_picture_refused) {
      ASSERT_TRUE(limit.emplace(4096).set());
    }
    engine().start();
    Producer producer(320, 240, Producer::kNoise);  // no picture fits in the limit
    producer.start();
    reason = ended.wait();
    producer.finish();
    engine().stop();
  }

  EXPECT_EQ(reason, way == NoPicture::no_room_at_the_start ? AVERROR(ENOSPC) : AVERROR(EFBIG));
  EXPECT_EQ(ended.calls(), 1);
  EXPECT_EQ(engine().write_error, reason);
  EXPECT_EQ(engine().duration, 0);
  EXPECT_FALSE(qx::utils::path_exists(path)) << qx::utils::file_size(path) << " bytes without a picture stayed";
}

// A fault of the encoder thread itself (memory running out) ends the recording as a failed write
// does: the caller is told once, the stop comes back, and the file keeps what was written.
TEST_P(OutputRoom, AnExceptionOnTheEncoderThreadEndsTheRecordingWithAWholeFile) {
  if (!FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  const std::string path = dir_.file(name());
  EndedEarly ended;
  Producer producer(320, 240, Producer::kNoise);
  ASSERT_NO_FATAL_FAILURE(record_until_some_is_written(path, producer));
  int reason = 0;
  int failed = 0;
  {
    // Held up for two seconds, the thread takes two seconds of sound at once: more than it ever
    // had room for.
    FailingAllocations out_of_memory(AllocationFault{AllocationFault::Thread::named, "encoder_thread", 64 << 10});
    engine().set_test_encode_delay_ms(2000);
    reason = ended.wait();
    engine().set_test_encode_delay_ms(0);
    failed = out_of_memory.failed();
  }
  sleep_ms(500);  // frames still come until the stop
  producer.finish();
  engine().stop();

  EXPECT_EQ(failed, 1);
  EXPECT_EQ(reason, AVERROR_BUG);
  EXPECT_EQ(ended.calls(), 1);
  EXPECT_EQ(engine().write_error, AVERROR_BUG);
  const FileEnd end = read_to_end(path);
  EXPECT_TRUE(plays_to_its_end(end));
  EXPECT_GT(end.video_packets, 1);
}

// Memory that stays out after the fault: the file is finished without it, and the caller, who
// needs memory to hear, hears once it is back, without a stop in between.
TEST_P(OutputRoom, AfterAFaultWithMemoryStillOutTheFileIsFinishedAndTheCallerHearsOnceItIsBack) {
  if (!FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  const std::string path = dir_.file(name());
  EndedEarly ended;
  Producer producer(320, 240, Producer::kNoise);
  ASSERT_NO_FATAL_FAILURE(record_until_some_is_written(path, producer));
  {
    // The fault is the large take of sound, as above; from then on every allocation of the
    // thread fails.
    AllocationFault fault{AllocationFault::Thread::named, "encoder_thread", 64 << 10, AllocationFault::kEvery};
    fault.then_any_size = true;
    FailingAllocations out_of_memory(fault);
    engine().set_test_encode_delay_ms(2000);
    // The engine lets go of the file once it is finished.
    bool finished = false;
    for (int waited = 0; !(finished = !holds_open(path)) && waited < 30000; waited += 20) sleep_ms(20);
    engine().set_test_encode_delay_ms(0);
    ASSERT_TRUE(finished);
    // Then the thread tries to tell the caller, which fails while memory is out.
    const int failed_when_finished = out_of_memory.failed();
    for (int waited = 0; out_of_memory.failed() == failed_when_finished && waited < 10000; waited += 20) sleep_ms(20);
    EXPECT_GT(out_of_memory.failed(), failed_when_finished) << "no try to tell the caller";
    EXPECT_EQ(ended.calls(), 0) << "heard while memory was out";
    const FileEnd end = read_to_end(path);
    EXPECT_TRUE(plays_to_its_end(end));
    EXPECT_GT(end.video_packets, 1);
  }
  const int reason = ended.wait([] {}, 10000);
  producer.finish();
  engine().stop();

  EXPECT_EQ(reason, AVERROR_BUG);
  EXPECT_EQ(ended.calls(), 1);
  EXPECT_EQ(engine().write_error, AVERROR_BUG);
}

}  // namespace
}  // namespace palvo::test
