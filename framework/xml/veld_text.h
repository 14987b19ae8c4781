#pragma once
// Small text helpers of the XML node library: entity encoding and decoding, trimming, hex text
// and the generated ids of message elements.

#include <cstdint>
#include <string>

namespace Veld {

// The five predefined entities for '"', '&', '\'', '<' and '>'; a text without them comes back
// unchanged.
std::string xml_encode(const std::string& text);

// Decodes "&amp;", "&quot;", "&apos;", "&lt;" and "&gt;" that lie wholly within `length` bytes;
// every other byte (other references included) is copied as it stands. The result replaces
// `out`, or is appended to it when `append` is set.
void xml_decode(const char* data, int length, std::string& out, bool append);

// `text` without the leading and trailing characters found in `set`.
std::string trim(const std::string& text, const std::string& set);

// The blanks, tabs and line ends that text nodes are trimmed of.
extern const char kXmlBlanks[];

// Two upper-case hex digits per byte, high half first.
std::string to_hex(const unsigned char* data, int length);

// Bytes written (half the text's length), or -1 when the length is odd, the capacity is too
// small or a character is not one of 0-9, A-F. Nothing is written on failure.
int from_hex(const std::string& hex, unsigned char* out, int capacity);

// The current time in seconds since 1970, cut to 32 bits, as eight lower-case hex digits.
std::string make_time_id();

// "%04x%04x" of the low 16 bits of the time and the counter after advancing it; 0xFFFF wraps
// to 0 before the advance, so it never prints 0000 after a wrap.
std::string make_counter_id(uint16_t& counter);

}  // namespace Veld
