// The recording's frame pool: frames go round without new allocations, a picture someone still
// holds is never written over, and frames of another size or beyond the spare bound are let go.
// Run under AddressSanitizer, a frame freed twice or lost shows here.

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/frame_pool.h"
#include "tests/engine/engine_fixture.h"

namespace palvo::test {
namespace {

TEST(FramePool, FramesGoRoundWithoutNewAllocations) {
  FramePool pool;
  EXPECT_EQ(pool.take(), nullptr) << "a pool without a size makes nothing";
  pool.configure(64, 48);
  std::vector<uint8_t*> pictures;
  for (int round = 0; round < 50; ++round) {
    FramePtr a = pool.take();
    FramePtr b = pool.take();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, 64);
    EXPECT_EQ(a->height, 48);
    EXPECT_EQ(a->format, AV_PIX_FMT_YUV420P);
    EXPECT_NE(a->data[0], b->data[0]);
    std::memset(a->data[0], round, static_cast<size_t>(a->linesize[0]) * 48);
    pool.recycle(std::move(a));
    pool.recycle(std::move(b));
  }
  EXPECT_EQ(pool.allocated(), 2);
  EXPECT_EQ(pool.spare(), 2);
}

TEST(FramePool, PreparedFramesAreBlackAndTakenWithoutNewAllocations) {
  FramePool pool;
  pool.prepare(2);
  EXPECT_EQ(pool.spare(), 0) << "a pool without a size makes nothing";
  pool.configure(33, 17);  // odd: the chroma planes round up
  pool.prepare(3);
  EXPECT_EQ(pool.allocated(), 3);
  std::vector<FramePtr> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(pool.take());
    ASSERT_TRUE(taken.back());
    const AVFrame* f = taken.back().get();
    EXPECT_EQ(f->data[0][0], 16);
    EXPECT_EQ(f->data[0][16 * f->linesize[0] + 32], 16);
    EXPECT_EQ(f->data[1][8 * f->linesize[1] + 16], 128);
    EXPECT_EQ(f->data[2][8 * f->linesize[2] + 16], 128);
  }
  EXPECT_EQ(pool.allocated(), 3);
  pool.prepare(static_cast<int>(FramePool::kMaxSpare) + 4);
  EXPECT_EQ(pool.spare(), static_cast<int>(FramePool::kMaxSpare)) << "never more spare frames than the bound";
}

TEST(FramePool, APictureStillHeldElsewhereIsNotWrittenOver) {
  FramePool pool;
  pool.configure(32, 32);
  FramePtr frame = pool.take();
  ASSERT_TRUE(frame);
  std::memset(frame->data[0], 200, static_cast<size_t>(frame->linesize[0]) * 32);
  FramePtr held(av_frame_alloc());
  ASSERT_EQ(av_frame_ref(held.get(), frame.get()), 0);  // an encoder keeping the picture
  pool.recycle(std::move(frame));
  FramePtr again = pool.take();
  ASSERT_TRUE(again);
  std::memset(again->data[0], 7, static_cast<size_t>(again->linesize[0]) * 32);
  EXPECT_EQ(held->data[0][0], 200);
  EXPECT_EQ(held->data[0][31 * held->linesize[0]], 200);
}

TEST(FramePool, OtherSizesAndFramesBeyondTheSpareBoundAreLetGo) {
  FramePool pool;
  pool.configure(64, 48);
  FramePtr old_size = pool.take();
  pool.configure(32, 16);
  pool.recycle(std::move(old_size));
  EXPECT_EQ(pool.spare(), 0);
  FramePtr foreign = alloc_encoder_frame(64, 48);
  pool.recycle(std::move(foreign));
  EXPECT_EQ(pool.spare(), 0);
  FramePtr fresh = pool.take();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->width, 32);
  EXPECT_EQ(fresh->height, 16);

  std::vector<FramePtr> many;
  for (size_t i = 0; i < FramePool::kMaxSpare + 5; ++i) many.push_back(pool.take());
  for (FramePtr& frame : many) pool.recycle(std::move(frame));
  EXPECT_EQ(pool.spare(), static_cast<int>(FramePool::kMaxSpare));
}

// Between recordings the pool holds no picture: the spare frames go at once, a frame still in use
// goes when it comes back, and takes give nothing until the pool is configured again.
TEST(FramePool, ReleaseLetsEveryPictureGo) {
  FramePool pool;
  pool.configure(64, 48);
  pool.prepare(3);
  FramePtr in_use = pool.take();
  ASSERT_TRUE(in_use);
  // Watches on the pictures: a buffer the pool still holds counts two references.
  std::vector<FramePtr> watches;
  std::vector<FramePtr> spare;
  for (int i = 0; i < 2; ++i) spare.push_back(pool.take());
  for (const FramePtr* frame : {&in_use, &spare[0], &spare[1]}) {
    ASSERT_TRUE(*frame);
    watches.emplace_back(av_frame_alloc());
    ASSERT_EQ(av_frame_ref(watches.back().get(), frame->get()), 0);
  }
  for (FramePtr& frame : spare) pool.recycle(std::move(frame));
  ASSERT_EQ(pool.spare(), 2);

  pool.release();
  EXPECT_EQ(pool.spare(), 0);
  EXPECT_EQ(av_buffer_get_ref_count(watches[1]->buf[0]), 1) << "a spare picture outlived the release";
  EXPECT_EQ(av_buffer_get_ref_count(watches[2]->buf[0]), 1) << "a spare picture outlived the release";
  EXPECT_EQ(pool.take(), nullptr);
  pool.recycle(std::move(in_use));
  EXPECT_EQ(pool.spare(), 0);
  EXPECT_EQ(av_buffer_get_ref_count(watches[0]->buf[0]), 1) << "a frame that came back after the release was kept";
  EXPECT_EQ(pool.allocated(), 3) << "the count of the last recording stays readable";

  pool.configure(64, 48);
  FramePtr fresh = pool.take();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->width, 64);
}

}  // namespace
}  // namespace palvo::test
