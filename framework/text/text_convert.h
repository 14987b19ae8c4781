#pragma once
// Text conversions between UTF-8, wide text and UTF-16, and the byte-level encodings the network
// code and the device identity need: upper-case hex, URL escapes, Base64 and ASCII case helpers.
//
// wchar_t is 32 bits here, so std::wstring holds code points. Our own strict codec, independent of
// the process locale: malformed UTF-8 becomes U+FFFD once per maximal invalid subpart, and
// surrogates or values outside Unicode become U+FFFD on the way back, so conversions never fail.
// The "ANSI" forms are UTF-8. No function keeps state; all are reentrant.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::utils {

// ---- UTF-8 <-> wide ----

// An embedded NUL ends the output there. Empty input gives empty output.
std::wstring utf8_to_wstring(const std::string& text);
// The try_ forms return 0 and set out (empty input empties it). Since malformed input is replaced,
// never rejected, they have no failure here; callers may still test for -1 (out left untouched).
int try_utf8_to_wstring(const std::string& in, std::wstring& out);
// A high and low surrogate stored as two units are joined; a lone surrogate becomes U+FFFD.
std::string wstring_to_utf8(const std::wstring& text);
int try_wstring_to_utf8(const std::wstring& in, std::string& out);
std::wstring ansi_to_wstring(const std::string& text);
int try_ansi_to_wstring(const std::string& in, std::wstring& out);

// ---- UTF-16 (registry values and the shared block's wide fields) ----
// Every unit is kept, embedded NULs included; lone surrogates become U+FFFD.
std::u16string utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::u16string& text);

// ---- caller buffers ----
// `src_len` -1 converts up to and including the source's terminator. Returns the units (bytes)
// written and stores a terminator after them, both within `capacity`; when the result does not
// fit, returns 0 and stores only the terminator at index 0. Capacity 0 writes nothing and
// returns the count a full conversion gives. A negative capacity or a null destination with a
// capacity returns 0; a null source stores only the terminator.
int utf8_to_wide_buffer(const char* src, int src_len, wchar_t* dst, int capacity);
int ansi_to_wide_buffer(const char* src, int src_len, wchar_t* dst, int capacity);
int wide_to_utf8_buffer(const wchar_t* src, int src_len, char* dst, int capacity);

// Encodes `count` units (negative: up to the 0 unit, which is encoded too) into at most `capacity`
// bytes without a terminator, stopping before the first code point that does not fit whole.
// Capacity 0 returns the bytes needed. Returns 0 for a null source, a null destination with a
// capacity, the same address for both, or a negative capacity.
int encode_utf8(const wchar_t* src, int count, char* dst, int capacity);
// Decodes `length` bytes into `dst`, which must hold length + 1 units, stores a 0 unit after them
// and returns the units written. Never reads past `length`.
int decode_utf8(wchar_t* dst, const char* src, int length);

// ---- hex ----

// Two upper-case hex digits per byte; "" for null data or a length of 0 or less.
std::string to_hex(const void* data, int length);
// Decodes at most 40 hex digits (either case) into `out` (20 bytes). Returns length / 2, or -1
// for an odd length, more than 40 digits or a non-hex digit; on -1 `out` is left as it was.
int from_hex(const std::string& hex, uint8_t* out);
// The same for a NUL-terminated text; null counts as empty.
int from_hex_text(const char* hex, uint8_t* out);

// ---- URL escapes ----

// Keeps A-Z, a-z, 0-9, "_" and "-" (and "." when keep_dot); every other byte becomes "%XX".
std::string url_encode(const std::string& text, bool keep_dot);
// "%XX" (either case) becomes its byte; an invalid or truncated escape is copied as it stands.
// "+" becomes a space when plus_as_space.
std::string url_decode(const std::string& text, bool plus_as_space);

// ---- Base64 (standard alphabet, "=" fill) ----

inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(const void* data, size_t length);
// Lenient: stops at the first "=" or non-alphabet character; a lone last character is dropped.
std::string base64_decode(const std::string& text);
// With line_breaks, CR LF follows every 26th group (104 characters) and may precede the fill.
std::string base64_encode_text(const std::string& bytes, bool line_breaks);
std::vector<char> base64_encode_bytes(const std::vector<uint8_t>& bytes, bool line_breaks);
// Strict: skips non-alphabet characters, ends at the first "="; empty when a group is left open.
std::string base64_decode_strict(const std::string& text);
// As base64_decode_strict, decoding over the start of `text` (NUL-terminated, writable).
std::string base64_decode_in_place(char* text);
// The alphabet character of 0..63, "=" for 64, "A" for anything else.
char base64_char(int index);
// ASCII letters and digits, "+" and "/".
bool is_base64_char(char c);

// ---- ASCII case helpers (bytes from 0x80 up are never changed) ----

// Compares as if both texts were lowered: 0 when equal, negative or positive otherwise.
int compare_nocase(const char* a, const char* b);
int compare_nocase_wide(const wchar_t* a, const wchar_t* b);
// Lower or raise `length` bytes of `buffer` in place; return `buffer`.
char* to_lower(char* buffer, int length);
char* to_upper(char* buffer, int length);

}  // namespace qx::utils
