// BGRA pictures into encoder frames, compared with the ffmpeg command doing the same; screens of
// other pixel layouts into BGRA.

#include <fstream>
#include <iterator>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "engine/frame_conversion.h"
#include "tests/engine/engine_fixture.h"

namespace palvo::test {
namespace {

// A picture with gradients, hard edges and noise, so every chroma and luma path is exercised.
cv::Mat test_picture(int width, int height) {
  cv::Mat image(height, width, CV_8UC4);
  cv::RNG rng(width * 31 + height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      cv::Vec4b& p = image.at<cv::Vec4b>(y, x);
      p[0] = static_cast<uchar>(x * 255 / width);
      p[1] = static_cast<uchar>(y * 255 / height);
      p[2] = static_cast<uchar>(((x / 7 + y / 5) % 2) ? 230 : 20);
      p[3] = static_cast<uchar>(rng.uniform(0, 256));
      if (rng.uniform(0, 10) == 0) p[1] = static_cast<uchar>(rng.uniform(0, 256));
    }
  return image;
}

std::string planes_of(const AVFrame* frame) {
  std::string out;
  for (int p = 0; p < 3; ++p) {
    const int w = p == 0 ? frame->width : frame->width / 2;
    const int h = p == 0 ? frame->height : frame->height / 2;
    for (int y = 0; y < h; ++y) out.append(reinterpret_cast<const char*>(frame->data[p] + y * frame->linesize[p]), w);
  }
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FrameConversion, MatchesTheFfmpegCommandByteForByte) {
  TempDir dir;
  for (cv::Size size : {cv::Size(64, 48), cv::Size(100, 62)}) {
    cv::Mat image = test_picture(size.width, size.height);
    const std::string raw = dir.file("in.bgra");
    const std::string expected_path = dir.file("out.yuv");
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(image.data),
                                               static_cast<std::streamsize>(image.total() * 4));
    const std::string geometry = std::to_string(size.width) + "x" + std::to_string(size.height);
    ProgramResult cli = run_program({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", geometry,
                                     "-i", raw, "-sws_flags", "fast_bilinear", "-pix_fmt", "yuv420p", "-f", "rawvideo",
                                     expected_path});
    ASSERT_EQ(cli.status, 0) << geometry;

    AVFrame* frame = alloc_encoder_frame(size.width, size.height);
    ASSERT_EQ(iplimage_to_avframe(&image, &frame, AV_PIX_FMT_YUV420P), 0) << geometry;
    EXPECT_TRUE(planes_of(frame) == read_all(expected_path)) << geometry << ": differs from the ffmpeg command";
    av_frame_free(&frame);
  }
}

TEST(FrameConversion, RefusesWhatDoesNotFitTheFrame) {
  AVFrame* frame = alloc_encoder_frame(64, 48);
  std::memset(frame->data[0], 7, static_cast<size_t>(frame->linesize[0]) * 48);
  cv::Mat fits = test_picture(64, 48);
  cv::Mat larger = test_picture(128, 96);
  cv::Mat odd = test_picture(63, 48);
  cv::Mat three_channels(48, 64, CV_8UC3, cv::Scalar(1, 2, 3));
  AVFrame* missing = nullptr;
  struct Case {
    const char* label;
    const cv::Mat* image;
    AVFrame** frame;
    int pix_fmt;
  } cases[] = {
      {"no image", nullptr, &frame, AV_PIX_FMT_YUV420P},
      {"no frame", &fits, nullptr, AV_PIX_FMT_YUV420P},
      {"null frame", &fits, &missing, AV_PIX_FMT_YUV420P},
      {"image larger than the frame", &larger, &frame, AV_PIX_FMT_YUV420P},
      {"odd width", &odd, &frame, AV_PIX_FMT_YUV420P},
      {"not four channels", &three_channels, &frame, AV_PIX_FMT_YUV420P},
      {"frame of another format", &fits, &frame, AV_PIX_FMT_NV12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iplimage_to_avframe(c.image, c.frame, c.pix_fmt), -1) << c.label;
    EXPECT_EQ(frame->data[0][0], 7) << c.label << ": the frame was written";
  }
  EXPECT_EQ(iplimage_to_avframe(&fits, &frame, AV_PIX_FMT_YUV420P), 0);
  av_frame_free(&frame);
}

// A picture object with the interface of a 32-bit QImage, over an OpenCV buffer.
struct RowsImage {
  cv::Mat rows;
  bool isNull() const { return rows.empty(); }
  const uchar* constBits() const { return rows.data; }
  int width() const { return rows.cols; }
  int height() const { return rows.rows; }
  int bytesPerLine() const { return static_cast<int>(rows.step[0]); }
};

TEST(FrameConversion, ScalesAPictureAndNeverFreesTheCallersFrame) {
  RowsImage picture{cv::Mat(96, 128, CV_8UC4, cv::Scalar(255, 255, 255, 255))};
  AVFrame* frame = alloc_encoder_frame(64, 48);
  AVFrame* const original = frame;
  ASSERT_EQ(qimage_to_avframe(&picture, &frame, AV_PIX_FMT_YUV420P, 64, 48), 0);
  EXPECT_EQ(frame, original);
  EXPECT_GE(frame->data[0][0], 235) << "white scales to white";

  RowsImage empty;
  EXPECT_EQ(qimage_to_avframe(&empty, &frame, AV_PIX_FMT_YUV420P, 64, 48), -1);
  EXPECT_EQ(qimage_to_avframe(&picture, &frame, AV_PIX_FMT_YUV420P, 128, 96), -1) << "frame of another size";
  EXPECT_EQ(qimage_to_avframe(&picture, &frame, AV_PIX_FMT_YUV420P, 0, 48), -1);
  EXPECT_EQ(frame, original) << "the caller's frame stays the caller's";
  av_frame_free(&frame);
}

// Server pixel layouts: the ones the conversion reads get their FFmpeg format, the others none.
TEST(ScreenPictures, EachServerLayoutGetsTheFormatThatReadsIt) {
  using qx::platform::x11::PixelLayout;
  struct Case {
    PixelLayout layout;
    int format;
  } cases[] = {
      {{32, 0xff0000, 0xff00, 0xff, false}, AV_PIX_FMT_BGR0},
      {{32, 0xff0000, 0xff00, 0xff, true}, AV_PIX_FMT_0RGB},
      {{32, 0xff, 0xff00, 0xff0000, false}, AV_PIX_FMT_RGB0},
      {{24, 0xff0000, 0xff00, 0xff, false}, AV_PIX_FMT_BGR24},
      {{16, 0xf800, 0x7e0, 0x1f, false}, AV_PIX_FMT_RGB565LE},
      {{16, 0xf800, 0x7e0, 0x1f, true}, AV_PIX_FMT_RGB565BE},
      {{16, 0x7c00, 0x3e0, 0x1f, false}, AV_PIX_FMT_RGB555LE},
      {{16, 0x1f, 0x7e0, 0xf800, false}, AV_PIX_FMT_BGR565LE},
      {{8, 0xe0, 0x1c, 0x3, false}, AV_PIX_FMT_NONE},
      {{16, 0xf00, 0xf0, 0xf, false}, AV_PIX_FMT_NONE},
      {{32, 0, 0, 0, false}, AV_PIX_FMT_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(screen_pixel_format(c.layout), c.format)
        << c.layout.bits_per_pixel << " bits, red " << std::hex << c.layout.red_mask;
}

// Pure colours and grey in the layouts of 16- and 24-bit screens come out as BGRA rows, over a
// padded row stride; a 32-bit blue-green-red screen's picture is used where it lies.
TEST(ScreenPictures, ConvertsScreenPixelsIntoBgraRows) {
  struct Colour {
    uint8_t b, g, r;
  };
  const Colour colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  struct Case {
    int format;
    int bytes;
    std::vector<std::vector<uint8_t>> pixels;  // each colour above in the layout's bytes
  } cases[] = {
      {AV_PIX_FMT_RGB565LE, 2, {{0x00, 0xf8}, {0xe0, 0x07}, {0x1f, 0x00}, {0xff, 0xff}, {0, 0}}},
      {AV_PIX_FMT_RGB555LE, 2, {{0x00, 0x7c}, {0xe0, 0x03}, {0x1f, 0x00}, {0xff, 0x7f}, {0, 0}}},
      {AV_PIX_FMT_BGR24, 3, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}}},
  };
  constexpr int kWidth = 5, kHeight = 3, kStride = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(av_get_pix_fmt_name(static_cast<AVPixelFormat>(c.format)));
    std::vector<uint8_t> rows(kStride * kHeight, 0x5a);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        std::copy(c.pixels[x].begin(), c.pixels[x].end(), rows.begin() + y * kStride + x * c.bytes);
    ScreenPictureConverter converter(c.format);
    cv::Mat bgra;
    ASSERT_TRUE(converter.to_bgra(rows.data(), kStride, kWidth, kHeight, bgra));
    ASSERT_EQ(bgra.cols, kWidth);
    ASSERT_EQ(bgra.rows, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const cv::Vec4b p = bgra.at<cv::Vec4b>(y, x);
        EXPECT_EQ(cv::Vec3b(p[0], p[1], p[2]), cv::Vec3b(colours[x].b, colours[x].g, colours[x].r)) << x << "," << y;
      }
  }
  std::vector<uint8_t> bgr0(kStride * kHeight, 9);
  ScreenPictureConverter same(AV_PIX_FMT_BGR0);
  cv::Mat view;
  ASSERT_TRUE(same.to_bgra(bgr0.data(), kStride, kWidth, kHeight, view));
  EXPECT_EQ(view.data, bgr0.data());
  EXPECT_EQ(view.step[0], static_cast<size_t>(kStride));
  ScreenPictureConverter unreadable(AV_PIX_FMT_NONE);
  EXPECT_FALSE(unreadable.to_bgra(bgr0.data(), kStride, kWidth, kHeight, view));
}

}  // namespace
}  // namespace palvo::test
