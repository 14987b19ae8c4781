// The cursor's bitmaps into pixels, and the cursor drawn into a picture.

#include <cstring>
#include <vector>

#include "engine/cursor_drawing.h"
#include "platform/x11/xfixes_cursor.h"
#include "tests/engine/engine_fixture.h"

namespace palvo::test {
namespace {

CursorBitmap one_bit(int width, int height) {
  CursorBitmap b;
  b.width = width;
  b.height = height;
  b.bits_per_pixel = 1;
  b.row_stride = (width + 15) / 16 * 2;
  b.bits.assign(static_cast<size_t>(b.row_stride) * static_cast<size_t>(height), 0);
  return b;
}

void set_bit(CursorBitmap& b, int x, int y) {
  b.bits[static_cast<size_t>(y) * static_cast<size_t>(b.row_stride) + static_cast<size_t>(x / 8)] |=
      static_cast<uint8_t>(0x80 >> (x % 8));
}

CursorBitmap colour(int width, int height, int bits_per_pixel, uint8_t alpha) {
  CursorBitmap b;
  b.width = width;
  b.height = height;
  b.bits_per_pixel = bits_per_pixel;
  b.row_stride = width * bits_per_pixel / 8;
  b.bits.resize(static_cast<size_t>(b.row_stride) * static_cast<size_t>(height));
  for (size_t i = 0; i < b.bits.size(); ++i) b.bits[i] = static_cast<uint8_t>(bits_per_pixel == 32 && i % 4 == 3 ? alpha : i % 251);
  return b;
}

struct Pixels {
  std::vector<uint32_t> block;
  int width = 0;
  int height = 0;
  explicit Pixels(const CursorIconInfo& info) { block = cursor_to_rgba(info, &width, &height); }
  // Checked: a block shorter than width x height throws here.
  const uint8_t* at(int x, int y) const {
    return reinterpret_cast<const uint8_t*>(&block.at(static_cast<size_t>(y) * static_cast<size_t>(width) + x));
  }
};

TEST(CursorToRgba, ColourCursorsKeepOrTakeTheirAlpha) {
  CursorIconInfo with_alpha;
  with_alpha.color = colour(16, 16, 32, 0);
  with_alpha.color.bits[3] = 0;
  with_alpha.color.bits[4 * 5 + 3] = 128;  // one pixel with alpha: every alpha is the cursor's own
  with_alpha.mask = one_bit(16, 16);
  Pixels kept(with_alpha);
  ASSERT_FALSE(kept.block.empty());
  EXPECT_EQ(kept.width, 16);
  EXPECT_EQ(kept.height, 16);
  EXPECT_EQ(kept.at(5, 0)[3], 128);
  EXPECT_EQ(kept.at(0, 0)[3], 0) << "the mask is not used when the cursor has alpha";
  EXPECT_EQ(kept.at(1, 0)[0], with_alpha.color.bits[4]) << "colour bytes are copied as they are";

  CursorIconInfo no_alpha;
  no_alpha.color = colour(16, 16, 32, 0);
  no_alpha.mask = one_bit(16, 16);
  set_bit(no_alpha.mask, 3, 2);  // mask 1: transparent
  Pixels masked(no_alpha);
  ASSERT_FALSE(masked.block.empty());
  EXPECT_EQ(masked.at(3, 2)[3], 0);
  EXPECT_EQ(masked.at(4, 2)[3], 255);
  EXPECT_EQ(masked.at(3, 3)[3], 255);

  CursorIconInfo shallow;
  shallow.color = colour(16, 16, 24, 0);
  shallow.mask = one_bit(16, 16);
  Pixels refused(shallow);
  EXPECT_TRUE(refused.block.empty()) << "24 bits per pixel";
}

TEST(CursorToRgba, MonochromeCursorsFollowTheirAndAndXorRows) {
  CursorIconInfo info;
  info.mask = one_bit(32, 64);
  // (0,0): AND 0, XOR 1 -> white. (1,0): AND 0, XOR 0 -> black. (2,0): AND 1, XOR 1 -> inverting
  // (black, opaque). (3,0): AND 1, XOR 0 -> transparent.
  set_bit(info.mask, 0, 32);
  set_bit(info.mask, 2, 0);
  set_bit(info.mask, 2, 32);
  set_bit(info.mask, 3, 0);
  Pixels p(info);
  ASSERT_FALSE(p.block.empty());
  EXPECT_EQ(p.width, 32);
  EXPECT_EQ(p.height, 32);
  const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255}, clear[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p.at(0, 0), white, 4), 0);
  EXPECT_EQ(std::memcmp(p.at(1, 0), black, 4), 0);
  EXPECT_EQ(std::memcmp(p.at(2, 0), black, 4), 0);
  EXPECT_EQ(std::memcmp(p.at(3, 0), clear, 4), 0);
}

TEST(CursorToRgba, MaskBitsAreAddressedByRowStride) {
  // 20 pixels need 3 bytes a row but rows are padded to 4: pixel (0, 1) is in byte 4.
  CursorIconInfo info;
  info.mask = one_bit(20, 40);
  ASSERT_EQ(info.mask.row_stride, 4);
  set_bit(info.mask, 0, 1);  // AND 1, XOR 0: transparent
  Pixels p(info);
  ASSERT_FALSE(p.block.empty());
  EXPECT_EQ(p.width, 20);
  EXPECT_EQ(p.height, 20);
  EXPECT_EQ(p.block.size(), 20u * 20u);
  EXPECT_EQ(p.at(0, 1)[3], 0);
  for (int x : {4, 19}) EXPECT_EQ(p.at(x, 0)[3], 255) << x;  // where a continuous run would look
  EXPECT_EQ(p.at(1, 1)[3], 255);
}

TEST(CursorToRgba, ShortBitmapsGiveNothing) {
  CursorIconInfo info;
  info.mask = one_bit(32, 64);
  info.mask.bits.resize(10);
  Pixels p(info);
  EXPECT_TRUE(p.block.empty());
}

class BlendCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = cv::Mat(30, 40, CV_8UC4, cv::Scalar(100, 100, 100, 255));
    cursor_ = cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cursor_(cv::Rect(4, 0, 4, 8)).setTo(cv::Scalar(0, 0, 255, 255));  // right half red, left half black
  }
  bool red(int x, int y) const { return image_.at<cv::Vec4b>(y, x) == cv::Vec4b(0, 0, 255, 255); }
  bool untouched(int x, int y) const { return image_.at<cv::Vec4b>(y, x) == cv::Vec4b(100, 100, 100, 255); }
  cv::Mat image_;
  cv::Mat cursor_;
};

TEST_F(BlendCursor, BlackLeavesThePictureAndColourIsCopied) {
  EXPECT_EQ(blend_cursor(&cursor_, &image_, 5, 5), 1);
  EXPECT_TRUE(untouched(5, 5));
  EXPECT_TRUE(untouched(8, 12));
  EXPECT_TRUE(red(9, 5));
  EXPECT_TRUE(red(12, 12));
  EXPECT_TRUE(untouched(13, 12));
}

TEST_F(BlendCursor, ACursorAcrossTheEdgeIsClipped) {
  struct Case {
    int x, y;
    int red_x, red_y;  // a pixel of the image that the cursor's red half reaches
  } cases[] = {{34, 26, 39, 29}, {-4, -4, 0, 0}, {-6, 10, 1, 10}};
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(blend_cursor(&cursor_, &image_, c.x, c.y), 1);
    EXPECT_TRUE(red(c.red_x, c.red_y)) << c.x << "," << c.y;
  }
  SetUp();
  EXPECT_EQ(blend_cursor(&cursor_, &image_, 100, 100), 1);
  EXPECT_EQ(cv::countNonZero(image_.reshape(1) != 100), 30 * 40) << "only the alpha bytes differ from 100";
}

// A white 8x8 pointer (its hot spot at the pointer) over a grey picture that lies at (100, 50)
// of the screen: drawn where it lies inside, also at the edges and partly outside; nothing of a
// pointer wholly outside, hidden or monochrome.
TEST(ScreenCursor, IsDrawnAsFarAsItLiesInsideThePicture) {
  CursorIconInfo white;
  white.showing = true;
  white.color = colour(8, 8, 32, 255);
  std::memset(white.color.bits.data(), 255, white.color.bits.size());
  white.mask = one_bit(8, 8);
  struct Case {
    const char* what;
    int x, y;            // the pointer on the screen
    int drawn;           // white pixels expected in the picture
    bool shows;          // the cursor is showing and in colour
    bool monochrome;
  } cases[] = {
      {"inside", 110, 60, 64, true, false},
      {"at the left edge", 100, 60, 64, true, false},
      {"at the top-left corner", 100, 50, 64, true, false},
      {"across the right edge", 136, 60, 32, true, false},
      {"across the bottom-left corner", 96, 76, 4 * 4, true, false},
      {"wholly outside", 141, 60, 0, true, false},
      {"hidden", 110, 60, 0, false, false},
      {"monochrome", 110, 60, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorIconInfo info = white;
    info.x = c.x;
    info.y = c.y;
    info.showing = c.shows;
    if (c.monochrome) {
      info.color = CursorBitmap{};
      info.mask = one_bit(8, 16);
    }
    cv::Mat picture(30, 40, CV_8UC4, cv::Scalar(100, 100, 100, 255));
    EXPECT_EQ(draw_screen_cursor(info, 100, 50, &picture), c.drawn > 0);
    int drawn = 0;
    for (int y = 0; y < picture.rows; ++y)
      for (int x = 0; x < picture.cols; ++x) {
        const cv::Vec4b p = picture.at<cv::Vec4b>(y, x);
        if (p == cv::Vec4b(255, 255, 255, 255)) {
          ++drawn;
          EXPECT_TRUE(x >= c.x - 100 && x < c.x - 100 + 8 && y >= c.y - 50 && y < c.y - 50 + 8) << x << "," << y;
        } else {
          ASSERT_EQ(p, cv::Vec4b(100, 100, 100, 255)) << x << "," << y;
        }
      }
    EXPECT_EQ(drawn, c.drawn);
  }
}

TEST(CursorFromTheServer, TheRealPointerIsDrawnIntoAPicture) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the test display (scripts/test-services.sh)";
  qx::platform::x11::XfixesCursorReader reader;
  ASSERT_TRUE(reader.available());
  CursorIconInfo info;
  ASSERT_TRUE(reader.read(info));
  Pixels pixels(info);
  ASSERT_FALSE(pixels.block.empty());
  cv::Mat cursor(pixels.height, pixels.width, CV_8UC4, pixels.block.data());
  cv::Mat image(pixels.height + 20, pixels.width + 20, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  EXPECT_EQ(blend_cursor(&cursor, &image, 10, 10), 1);
  EXPECT_GT(cv::countNonZero(image.reshape(1)), 0) << "nothing of the cursor was drawn";
}

}  // namespace
}  // namespace palvo::test
