#pragma once
// The digests that signed requests carry, as hexadecimal text. Any length of text and key.

#include <string>

namespace qx::utils {

enum class HexCase { upper, lower };

// HMAC-MD5 (RFC 2104) of the text's bytes under the key's bytes.
std::string hex_hmac_md5(const std::string& text, const std::string& key, HexCase letters);
// MD5 (RFC 1321) of the text's bytes.
std::string hex_md5(const std::string& text, HexCase letters);
// MD5 of the text's bytes in upper-case hex; the empty text gives the empty text, not a digest.
std::string md5_hex(std::string text);

}  // namespace qx::utils
