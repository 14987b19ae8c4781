// BGRA pictures into encoder frames, compared with the ffmpeg command doing the same and with
// the colour matrix itself; screens of other pixel layouts into BGRA.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "engine/frame_conversion.h"
#include "tests/engine/engine_fixture.h"

namespace palvo::test {
namespace {

// The flags (VmFlags in /proc/self/smaps) of the mapping that holds `address`; empty when none
// does.
std::string mapping_flags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2 && line.find(' ') > line.find('-'))
      inside = at >= begin && at < end;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line.substr(8) + " ";
  }
  return std::string();
}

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

// One plane of a YUV 4:2:0 frame row by row without padding; chroma planes round up.
std::string plane_of(const AVFrame* frame, int p) {
  const int w = p == 0 ? frame->width : (frame->width + 1) / 2;
  const int h = p == 0 ? frame->height : (frame->height + 1) / 2;
  std::string out;
  for (int y = 0; y < h; ++y) out.append(reinterpret_cast<const char*>(frame->data[p] + y * frame->linesize[p]), w);
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The chroma of BT.601 in the limited range, from the average colour of the 2x2 pixels (fewer
// at an odd edge) that a chroma sample covers.
void exact_chroma(const cv::Mat& image, int cx, int cy, double* u, double* v) {
  double b = 0, g = 0, r = 0;
  int n = 0;
  for (int y = 2 * cy; y < std::min(2 * cy + 2, image.rows); ++y)
    for (int x = 2 * cx; x < std::min(2 * cx + 2, image.cols); ++x) {
      const cv::Vec4b& p = image.at<cv::Vec4b>(y, x);
      b += p[0];
      g += p[1];
      r += p[2];
      ++n;
    }
  b /= n;
  g /= n;
  r /= n;
  *u = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
  *v = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
}

// Odd and even sizes, rows packed and rows with padding: luma is within one level of BT.601 and
// of the ffmpeg command's (the scaler earlier recordings were made with) wherever that command is
// itself exact, chroma within two of the matrix applied to each 2x2 average, and on the whole as
// close to the command's as that averaging allows.
TEST(FrameConversion, StaysWithinALevelOfTheFfmpegCommand) {
  TempDir dir;
  struct Case {
    int width, height;
    int padding;  // bytes after each row
  } cases[] = {{64, 48, 0}, {100, 62, 0}, {63, 47, 0}, {101, 35, 12}, {66, 40, 36}, {1, 1, 4}};
  for (const Case& c : cases) {
    const std::string geometry = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(geometry + " + " + std::to_string(c.padding));
    const cv::Mat packed = test_picture(c.width, c.height);
    cv::Mat padded(c.height, c.width * 4 + c.padding, CV_8UC1, cv::Scalar(77));
    cv::Mat image(c.height, c.width, CV_8UC4, padded.data, padded.step[0]);
    packed.copyTo(image);
    const std::string raw = dir.file("in.bgra");
    const std::string expected_path = dir.file("out.yuv");
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(packed.data),
                                               static_cast<std::streamsize>(packed.total() * 4));
    ProgramResult cli = run_program({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", geometry,
                                     "-i", raw, "-sws_flags", "fast_bilinear", "-pix_fmt", "yuv420p", "-f", "rawvideo",
                                     expected_path});
    ASSERT_EQ(cli.status, 0);
    const std::string expected = read_all(expected_path);

    const FramePtr owned = alloc_encoder_frame(c.width, c.height);
    AVFrame* frame = owned.get();
    ASSERT_EQ(iplimage_to_avframe(&image, &frame, AV_PIX_FMT_YUV420P), 0);
    const std::string y = plane_of(frame, 0);
    const std::string u = plane_of(frame, 1);
    const std::string v = plane_of(frame, 2);
    ASSERT_EQ(expected.size(), y.size() + u.size() + v.size());
    for (size_t i = 0; i < y.size(); ++i) {
      const cv::Vec4b& p = packed.at<cv::Vec4b>(static_cast<int>(i) / c.width, static_cast<int>(i) % c.width);
      const double exact = 16 + (65.481 * p[2] + 128.553 * p[1] + 24.966 * p[0]) / 255;
      const int ours = uint8_t(y[i]);
      const int command = uint8_t(expected[i]);
      ASSERT_LE(std::abs(ours - exact), 1.0) << "luma " << i % c.width << "," << i / c.width;
      // The command's fast bilinear path lets a hard edge bleed into the next pixel a little;
      // everywhere else the two agree within a level.
      if (std::abs(command - exact) <= 1.0) {
        ASSERT_LE(std::abs(ours - command), 1) << "luma " << i % c.width << "," << i / c.width;
      }
    }
    const int cw = (c.width + 1) / 2;
    double off_from_command = 0;
    for (size_t i = 0; i < u.size(); ++i) {
      double exact_u = 0, exact_v = 0;
      exact_chroma(packed, static_cast<int>(i) % cw, static_cast<int>(i) / cw, &exact_u, &exact_v);
      ASSERT_LE(std::abs(uint8_t(u[i]) - exact_u), 2.0) << "u at " << i % cw << "," << i / cw;
      ASSERT_LE(std::abs(uint8_t(v[i]) - exact_v), 2.0) << "v at " << i % cw << "," << i / cw;
      off_from_command += std::abs(uint8_t(u[i]) - uint8_t(expected[y.size() + i])) +
                          std::abs(uint8_t(v[i]) - uint8_t(expected[y.size() + u.size() + i]));
    }
    // At an odd size the command scales its chroma by a little less than two, so its samples lie
    // elsewhere; at the even sizes recordings have, they differ by the averaging only.
    if (c.width % 2 == 0 && c.height % 2 == 0) {
      EXPECT_LE(off_from_command / (2.0 * u.size()), 3.0) << "chroma far from the command's on average";
    }
  }
}

TEST(FrameConversion, RefusesWhatDoesNotFitTheFrame) {
  const FramePtr owned = alloc_encoder_frame(64, 48);
  AVFrame* frame = owned.get();
  std::memset(frame->data[0], 7, static_cast<size_t>(frame->linesize[0]) * 48);
  cv::Mat fits = test_picture(64, 48);
  cv::Mat larger = test_picture(128, 96);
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
      {"not four channels", &three_channels, &frame, AV_PIX_FMT_YUV420P},
      {"frame of another format", &fits, &frame, AV_PIX_FMT_NV12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iplimage_to_avframe(c.image, c.frame, c.pix_fmt), -1) << c.label;
    EXPECT_EQ(frame->data[0][0], 7) << c.label << ": the frame was written";
  }
  EXPECT_EQ(iplimage_to_avframe(&fits, &frame, AV_PIX_FMT_YUV420P), 0);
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
  const FramePtr owned = alloc_encoder_frame(64, 48);
  AVFrame* frame = owned.get();
  AVFrame* const original = frame;
  ASSERT_EQ(qimage_to_avframe(&picture, &frame, AV_PIX_FMT_YUV420P, 64, 48), 0);
  EXPECT_EQ(frame, original);
  EXPECT_GE(frame->data[0][0], 235) << "white scales to white";

  RowsImage empty;
  EXPECT_EQ(qimage_to_avframe(&empty, &frame, AV_PIX_FMT_YUV420P, 64, 48), -1);
  EXPECT_EQ(qimage_to_avframe(&picture, &frame, AV_PIX_FMT_YUV420P, 128, 96), -1) << "frame of another size";
  EXPECT_EQ(qimage_to_avframe(&picture, &frame, AV_PIX_FMT_YUV420P, 0, 48), -1);
  EXPECT_EQ(frame, original) << "the caller's frame stays the caller's";
}

// A recording's frame asks for pages of 2 MB under its picture: a new one, filled whole by its
// first conversion, then faults a few times instead of thousands.
TEST(FrameConversion, AnEncoderFrameAsksForHugePages) {
  const FramePtr frame = alloc_encoder_frame(3840, 2160);
  ASSERT_TRUE(frame);
  for (const uint8_t* inside : {frame->data[0] + static_cast<size_t>(frame->linesize[0]) * 1080,
                                frame->data[2] + static_cast<size_t>(frame->linesize[2]) * 540}) {
    const std::string flags = mapping_flags(inside);
    ASSERT_FALSE(flags.empty()) << "no mapping holds the picture";
    EXPECT_NE(flags.find(" hg "), std::string::npos) << "VmFlags:" << flags;
  }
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
