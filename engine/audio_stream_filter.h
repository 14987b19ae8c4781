#pragma once
// An audio graph: one "abuffer" source per input (formats from AudioParams), an optional output
// format, one "abuffersink".

#include <string>

#include "engine/encoder_params.h"
#include "engine/stream_filter.h"

class CAudioStreamFilter2 : public CBaseStreamFilter2 {
 public:
  CAudioStreamFilter2(int64_t start, int64_t duration, const AudioParams* inputs, int input_count);

  // Texts as the "aformat" filter takes them (the recording's are in engine/recording_format.h);
  // empty = any.
  void set_output_format(const std::string& sample_fmts, const std::string& sample_rates,
                         const std::string& channel_layouts);
  // Every frame the sink hands out then holds exactly this many samples (the last may be padded
  // by the encoder's caller).
  void set_frame_size(int samples);
  void get_output_format(AudioParams& out) const;

  // The arguments of input `index`'s "abuffer" source.
  std::string input_arguments(int index) const;

 protected:
  int configure_input(AVFilterInOut* open_input, int index) override;
  int configure_output(AVFilterInOut* open_output) override;

 private:
  AudioParams inputs_[kMaxInputs];
  std::string sample_fmts_;
  std::string sample_rates_;
  std::string channel_layouts_;
};
