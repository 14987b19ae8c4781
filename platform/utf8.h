#pragma once
// The one UTF-8 encoder and decoder of a single code point; the text codecs of framework/text
// build on them.

#include <cstddef>
#include <string>

namespace qx::platform {

// Appends the UTF-8 form of a Unicode scalar value. Surrogates and values above U+10FFFF are
// not scalar values and append U+FFFD instead.
void append_utf8(std::string& out, char32_t code_point);

// Reads the code point that starts at text[pos] (pos < length) and moves pos past it. A
// malformed sequence gives U+FFFD once per maximal invalid subpart, so decoding never fails,
// never reads at or past `length`, and always advances pos by at least one byte.
char32_t next_code_point(const char* text, size_t length, size_t& pos);

}  // namespace qx::platform
