// Base64 and URL decoders on arbitrary bytes: no crash, no read past the input, and the encoders'
// output always decodes back to the original bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/text/text_convert.h"

using namespace qx::utils;

namespace {
void require(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  const std::string lenient = base64_decode(input);
  require(lenient.size() <= size);
  const std::string strict = base64_decode_strict(input);
  require(strict.size() <= size);
  std::vector<char> text(input.begin(), input.end());
  text.push_back('\0');
  const std::string in_place = base64_decode_in_place(text.data());
  require(in_place.size() <= size);

  require(base64_decode_strict(base64_encode(data, size)) == input);
  require(base64_decode_strict(base64_encode_text(input, true)) == input);
  require(base64_decode(base64_encode(data, size)) == input);

  for (bool flag : {false, true}) {
    require(url_decode(input, flag).size() <= size);
    require(url_decode(url_encode(input, flag), flag) == input);
  }
  return 0;
}
