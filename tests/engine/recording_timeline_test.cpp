#include "engine/recording_timeline.h"

#include <gtest/gtest.h>

namespace {

// A recording from 1000 ns with pauses over [2000, 2500) and [4000, 5000), and one open from 7000.
TEST(RecordingTimeline, PausedStretchesLeaveTheRecordingTime) {
  RecordingTimeline timeline;
  timeline.begin(1000);
  timeline.pause(2000);
  timeline.resume(2500);
  timeline.pause(4000);
  timeline.resume(5000);
  timeline.pause(7000);
  // recorded_from: where sound captured from that instant on begins to count.
  const struct {
    int64_t instant;
    bool running;
    int64_t recording;
    int64_t recorded_from;
  } cases[] = {
      {900, true, -100, 900},    // before the start
      {1000, true, 0, 1000},      {1999, true, 999, 1999},
      {2000, false, 1000, 2500},  {2499, false, 1000, 2500},  // inside the first pause: where it stands
      {2500, true, 1000, 2500},   {3999, true, 2499, 3999},
      {4500, false, 2500, 5000},  {5000, true, 2500, 5000},   {6999, true, 4499, 6999},
      {7000, false, 4500, INT64_MAX},  {9000, false, 4500, INT64_MAX},  // the open pause
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instant);
    int64_t recording = -1;
    EXPECT_EQ(timeline.to_recording(c.instant, &recording), c.running);
    EXPECT_EQ(recording, c.recording);
    EXPECT_EQ(timeline.recorded_from(c.instant), c.recorded_from);
  }
  timeline.resume(8000);
  EXPECT_EQ(timeline.recording_time(9000), 5500) << "the open pause closed at 8000";
  EXPECT_EQ(timeline.recorded_from(7500), 8000);
  timeline.begin(10000);
  EXPECT_EQ(timeline.recording_time(10500), 500) << "a new recording forgets the old pauses";
}

// Sources start while the timeline is held: what they hear then belongs to no recording, the
// last one's time 0 included.
TEST(RecordingTimeline, AHeldTimelineCountsNothingUntilItBegins) {
  RecordingTimeline timeline;
  timeline.begin(1000);
  timeline.hold();
  int64_t recording = 0;
  EXPECT_FALSE(timeline.to_recording(1500, &recording));
  EXPECT_FALSE(timeline.to_recording(5000, &recording));
  EXPECT_EQ(timeline.recorded_from(5000), INT64_MAX) << "nothing counts until the timeline begins";
  timeline.begin(4000);
  EXPECT_TRUE(timeline.to_recording(5000, &recording));
  EXPECT_EQ(recording, 1000);
  EXPECT_TRUE(timeline.to_recording(3500, &recording)) << "before time 0: negative, for the caller to cut";
  EXPECT_EQ(recording, -500);
}

}  // namespace
