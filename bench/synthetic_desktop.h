#pragma once
// A desktop to record in the benchmarks: a background, lines of text and a window that moves
// a little every frame. Frame n is always the same picture, so runs compare alike.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

class DesktopPainter {
 public:
  DesktopPainter(int width, int height) : background_(height, width, CV_8UC4, cv::Scalar(120, 90, 60, 255)) {
    for (int line = 0, y = 30; y < height; ++line, y += 22) {
      const std::string text =
          "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog 0123456789";
      cv::putText(background_, text, cv::Point(12, y), cv::FONT_HERSHEY_SIMPLEX, 0.55, cv::Scalar(230, 230, 230, 255),
                  1);
    }
  }
  // Frame n: the text background with the window at its place for n.
  void paint(cv::Mat& image, int n) const {
    background_.copyTo(image);
    const int w = image.cols / 3;
    const int h = image.rows / 3;
    const int x = (n * 7) % (image.cols - w);
    const int y = (n * 3) % (image.rows - h);
    cv::rectangle(image, cv::Rect(x, y, w, h), cv::Scalar(245, 245, 245, 255), cv::FILLED);
    cv::rectangle(image, cv::Rect(x, y, w, 24), cv::Scalar(200, 120, 40, 255), cv::FILLED);
    cv::putText(image, "window " + std::to_string(n), cv::Point(x + 8, y + 60), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                cv::Scalar(20, 20, 20, 255), 2);
  }

 private:
  cv::Mat background_;
};

// An arrow-like cursor: black outline (left out by the blend) and a white body.
inline cv::Mat make_cursor() {
  cv::Mat cursor(24, 16, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 1; x < 16 && x < y; ++x) cursor.at<cv::Vec4b>(y, x) = cv::Vec4b(255, 255, 255, 255);
  return cursor;
}
