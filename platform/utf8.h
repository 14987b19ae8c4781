#pragma once
// The one UTF-8 encoder of a single code point; the text codecs of framework/utils build on it.

#include <string>

namespace qx::platform {

// Appends the UTF-8 form of a Unicode scalar value. Surrogates and values above U+10FFFF are
// not scalar values and append U+FFFD instead.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace qx::platform
