#pragma once
// A one-input picture graph: a "buffer" source, optional scaling and pixel-format conversion, one
// "buffersink". The recorder builds no picture graph; this completes the family of wrappers.

#include <string>

#include "engine/encoder_params.h"
#include "engine/stream_filter.h"

class CVideoStreamFilter2 : public CBaseStreamFilter2 {
 public:
  CVideoStreamFilter2(int64_t start, int64_t duration, int width, int height, Rational frame_rate,
                      Rational sample_aspect, int pixel_format, int scaler_flags);

  // Output size (0 = unchanged), frame rate and a "format" filter list such as "yuv420p".
  void set_output(int width, int height, Rational frame_rate, const std::string& pixel_formats);

  int output_pixel_format() const;
  int output_width() const;
  int output_height() const;
  Rational output_sample_aspect() const;
  Rational output_frame_rate() const;

  std::string input_arguments() const;

 protected:
  int configure_input(AVFilterInOut* open_input, int index) override;
  int configure_output(AVFilterInOut* open_output) override;

 private:
  int width_, height_;
  Rational frame_rate_, sample_aspect_;
  int pixel_format_, scaler_flags_;
  int out_width_ = 0, out_height_ = 0;
  Rational out_frame_rate_{0, 0};
  std::string out_pixel_formats_;
};
