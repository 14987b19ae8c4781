#pragma once
// What a recording wrote, as ffprobe and ffmpeg read it: the file's streams and a decoded picture,
// and the picture of four coloured quadrants checked in it.

#include <QColor>
#include <QImage>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace palvo::test {

// What ffprobe tells of a file in one run: "video.codec_name", "audio.sample_rate",
// "format.duration" ...
inline std::map<std::string, std::string> probe(const std::string& path) {
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-show_entries",
                                 "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,sample_rate,channels:"
                                 "format=duration",
                                 "-of", "flat", path});
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> stream_type;
  std::vector<std::pair<std::string, std::string>> stream_values;
  for (const std::string& line : split_lines(r.out)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    if (key.rfind("format.", 0) == 0) {
      values[key] = value;
    } else if (key.rfind("streams.stream.", 0) == 0) {
      const size_t dot = key.find('.', 15);
      const std::string index = key.substr(15, dot - 15);
      const std::string field = key.substr(dot + 1);
      if (field == "codec_type") stream_type[index] = value;
      stream_values.emplace_back(index + "." + field, value);
    }
  }
  for (const auto& [key, value] : stream_values) {
    const std::string index = key.substr(0, key.find('.'));
    values[stream_type[index] + key.substr(index.size())] = value;
  }
  return values;
}

// The decoded picture at `seconds` as RGB rows.
inline QImage frame_at(const std::string& path, double seconds, int width, int height) {
  ProgramResult r = run_program({"ffmpeg", "-v", "error", "-ss", std::to_string(seconds), "-i", path, "-frames:v", "1",
                                 "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (r.out.size() < static_cast<size_t>(width) * height * 3) return QImage();
  return QImage(reinterpret_cast<const uchar*>(r.out.data()), width, height, width * 3, QImage::Format_RGB888).copy();
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A picture of four quadrants (top-left, top-right, bottom-left, bottom-right) in `colours`: each
// quadrant's corner and centre, where a border, a black edge or a control bar would show.
inline void expect_quadrants(const QImage& picture, const std::array<QColor, 4>& colours) {
  const int w = picture.width(), h = picture.height();
  const struct {
    int x, y, quadrant;
  } spots[] = {{3, 3, 0},     {w / 4, h / 4, 0},     {w - 4, 3, 1},     {3 * w / 4, h / 4, 1},
               {3, h - 4, 2}, {w / 4, 3 * h / 4, 2}, {w - 4, h - 4, 3}, {3 * w / 4, 3 * h / 4, 3}};
  for (const auto& s : spots)
    EXPECT_TRUE(near(picture.pixelColor(s.x, s.y), colours[s.quadrant]))
        << s.x << "," << s.y << " is " << picture.pixelColor(s.x, s.y).name().toStdString();
}

}  // namespace palvo::test
