#include "framework/text/text_convert.h"

#include <array>
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

// The alphabet is usable at compile time, so no static initialisation order can reach it empty.
static_assert(kBase64Alphabet[0] == 'A' && kBase64Alphabet[62] == '+' && kBase64Alphabet[63] == '/');
static_assert(sizeof kBase64Alphabet == 65);

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

bool is_scalar(char32_t cp) { return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF); }

// ---------------------------------------------------------------- UTF-8 <-> wide <-> UTF-16

TEST(TextConvert, KnownEncodings) {
  struct Case {
    char32_t cp;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {U'$', "$", u"$"},
      {0xA2, bytes({0xC2, 0xA2}), u"\u00A2"},
      {0x7FF, bytes({0xDF, 0xBF}), u"\u07FF"},
      {0x20AC, bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {0xFFFF, bytes({0xEF, 0xBF, 0xBF}), std::u16string(1, char16_t(0xFFFF))},
      {0x10348, bytes({0xF0, 0x90, 0x8D, 0x88}), std::u16string{char16_t(0xD800), char16_t(0xDF48)}},
      {0x10437, bytes({0xF0, 0x90, 0x90, 0xB7}), std::u16string{char16_t(0xD801), char16_t(0xDC37)}},
      {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF}), std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(utf8_to_wstring(c.utf8), std::wstring(1, static_cast<wchar_t>(c.cp)));
    EXPECT_EQ(wstring_to_utf8(std::wstring(1, static_cast<wchar_t>(c.cp))), c.utf8);
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
  }
}

TEST(TextConvert, EveryScalarValueRoundTrips) {
  std::wstring all;
  std::string expected_utf8;
  size_t supplementary = 0;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (!is_scalar(cp)) continue;
    all += static_cast<wchar_t>(cp);
    supplementary += cp >= 0x10000;
  }
  const std::string utf8 = wstring_to_utf8(all);
  // Each scalar takes 1..4 bytes by its range.
  const size_t expected_size = 0x7F * 1 + (0x800 - 0x80) * 2 + (0x10000 - 0x800 - 0x800) * 3 + (0x110000 - 0x10000) * 4;
  EXPECT_EQ(utf8.size(), expected_size);
  EXPECT_TRUE(utf8_to_wstring(utf8) == all);

  const std::u16string utf16 = utf8_to_utf16(utf8);
  EXPECT_EQ(utf16.size(), all.size() + supplementary);
  EXPECT_TRUE(utf16_to_utf8(utf16) == utf8);

  // The same through the buffer forms.
  std::vector<wchar_t> wide(utf8.size() + 1);
  const int units = decode_utf8(wide.data(), utf8.data(), static_cast<int>(utf8.size()));
  ASSERT_EQ(static_cast<size_t>(units), all.size());
  EXPECT_EQ(std::wmemcmp(wide.data(), all.data(), all.size()), 0);
  std::vector<char> back(utf8.size());
  EXPECT_EQ(encode_utf8(wide.data(), units, back.data(), static_cast<int>(back.size())),
            static_cast<int>(utf8.size()));
  EXPECT_EQ(std::memcmp(back.data(), utf8.data(), utf8.size()), 0);
}

// Malformed input: one U+FFFD per maximal invalid subpart.
TEST(TextConvert, MalformedUtf8BecomesReplacementPerMaximalSubpart) {
  const wchar_t R = 0xFFFD;
  struct Case {
    std::string in;
    std::wstring out;
  };
  const Case cases[] = {
      {bytes({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}),
       {L'a', R, R, R, L'b', R, L'c', R, R, L'd'}},
      {bytes({0xC0, 0xAF}), {R, R}},                    // overlong lead
      {bytes({0xE0, 0x80, 0xAF}), {R, R, R}},           // overlong 3-byte
      {bytes({0xED, 0xA0, 0x80}), {R, R, R}},           // encoded surrogate
      {bytes({0xF4, 0x90, 0x80, 0x80}), {R, R, R, R}},  // above U+10FFFF
      {bytes({0xF0, 0x9F, 0x98}), {R}},                 // truncated at the end
      {bytes({0xE2, 0x82}), {R}},
      {bytes({0xE2, 0x82, 0x41}), {R, L'A'}},  // the offending byte starts the next read
      {bytes({0xFF, 0xFE, 0xF5}), {R, R, R}},
      {bytes({0x80}), {R}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_hex(c.in.data(), static_cast<int>(c.in.size())));
    EXPECT_TRUE(utf8_to_wstring(c.in) == c.out);
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(c.in)), wstring_to_utf8(c.out));
  }
}

TEST(TextConvert, WideNonScalarsBecomeReplacement) {
  const std::string R = bytes({0xEF, 0xBF, 0xBD});
  const std::string G_CLEF = bytes({0xF0, 0x9D, 0x84, 0x9E});
  struct Case {
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {{wchar_t(0xD834), wchar_t(0xDD1E)}, G_CLEF},  // a pair stored as two units is joined
      {{wchar_t(0xD834), L'x'}, R + "x"},
      {{wchar_t(0xDD1E), wchar_t(0xD834)}, R + R},
      {{wchar_t(0x110000)}, R},
      {{wchar_t(-1)}, R},
  };
  for (const Case& c : cases) EXPECT_EQ(wstring_to_utf8(c.in), c.out);
  EXPECT_EQ(utf16_to_utf8(std::u16string{char16_t(0xD834), char16_t(0xDD1E)}), G_CLEF);
  EXPECT_EQ(utf16_to_utf8(std::u16string{char16_t(0xDC00)}), R);
}

TEST(TextConvert, EmptyAndEmbeddedNul) {
  EXPECT_TRUE(utf8_to_wstring("").empty());
  EXPECT_TRUE(utf8_to_wstring(std::string("ab\0cd", 5)) == L"ab");
  EXPECT_EQ(wstring_to_utf8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_TRUE(ansi_to_wstring(bytes({0xC3, 0xA9})) == L"\u00E9");
  // The UTF-16 forms are for binary records and keep every unit.
  EXPECT_EQ(utf8_to_utf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(utf16_to_utf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));

  std::string narrow = "old";
  EXPECT_EQ(try_wstring_to_utf8(L"", narrow), 0);
  EXPECT_TRUE(narrow.empty());
  std::wstring wide = L"old";
  EXPECT_EQ(try_utf8_to_wstring("", wide), 0);
  EXPECT_TRUE(wide.empty());
  EXPECT_EQ(try_ansi_to_wstring("x\xE2\x82\xAC", wide), 0);
  EXPECT_TRUE(wide == L"x\u20AC");
  EXPECT_EQ(try_wstring_to_utf8(L"\u20AC", narrow), 0);
  EXPECT_EQ(narrow, "\xE2\x82\xAC");
}

// ---------------------------------------------------------------- caller buffers

constexpr wchar_t kWideCanary = 0x5A5A;
constexpr char kCanary = 0x5A;

TEST(TextConvertBuffers, WideBufferKeepsTheTerminatorInside) {
  struct Case {
    const char* src;
    int src_len;
    int capacity;
    int result;
    std::wstring stored;  // including the terminator when one is stored
  };
  const Case cases[] = {
      {"ab", 2, 3, 2, std::wstring(L"ab\0", 3)},   // exact fit with the terminator
      {"ab", 2, 2, 0, std::wstring(L"\0", 1)},     // no room for the terminator
      {"ab", -1, 3, 3, std::wstring(L"ab\0", 3)},  // the source terminator is converted
      {"ab", -1, 2, 0, std::wstring(L"\0", 1)},
      {"ab", -1, 5, 3, std::wstring(L"ab\0\0", 4)},
      {"\xE2\x82\xAC", 3, 2, 1, std::wstring(L"\u20AC\0", 2)},
      {"", 0, 4, 0, std::wstring(L"\0", 1)},
      {nullptr, 3, 4, 0, std::wstring(L"\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.src ? c.src : "null") << " len " << c.src_len << " cap " << c.capacity);
    for (auto convert : {&utf8_to_wide_buffer, &ansi_to_wide_buffer}) {
      std::array<wchar_t, 8> dst;
      dst.fill(kWideCanary);
      EXPECT_EQ(convert(c.src, c.src_len, dst.data(), c.capacity), c.result);
      EXPECT_TRUE(std::wstring(dst.data(), c.stored.size()) == c.stored);
      for (size_t i = c.stored.size(); i < dst.size(); ++i) EXPECT_EQ(dst[i], kWideCanary) << i;
    }
  }
}

TEST(TextConvertBuffers, CapacityZeroAndNullNeverWrite) {
  std::array<wchar_t, 4> wide;
  wide.fill(kWideCanary);
  EXPECT_EQ(utf8_to_wide_buffer("abc", 3, wide.data(), 0), 3);
  EXPECT_EQ(utf8_to_wide_buffer("abc", 3, nullptr, 0), 3);
  EXPECT_EQ(utf8_to_wide_buffer("abc", 3, nullptr, 4), 0);
  EXPECT_EQ(utf8_to_wide_buffer("abc", 3, wide.data(), -1), 0);
  for (wchar_t w : wide) EXPECT_EQ(w, kWideCanary);

  std::array<char, 4> narrow;
  narrow.fill(kCanary);
  EXPECT_EQ(wide_to_utf8_buffer(L"\u20AC", 1, narrow.data(), 0), 3);
  EXPECT_EQ(wide_to_utf8_buffer(L"\u20AC", 1, nullptr, 3), 0);
  for (char c : narrow) EXPECT_EQ(c, kCanary);
}

TEST(TextConvertBuffers, Utf8BufferKeepsTheTerminatorInside) {
  struct Case {
    std::wstring src;
    int src_len;
    int capacity;
    int result;
    std::string stored;
  };
  const Case cases[] = {
      {L"\u20AC", 1, 4, 3, std::string("\xE2\x82\xAC\0", 4)},
      {L"\u20AC", 1, 3, 0, std::string("\0", 1)},
      {L"ab", -1, 3, 3, std::string("ab\0", 3)},
      {L"ab", 2, 2, 0, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    std::array<char, 8> dst;
    dst.fill(kCanary);
    EXPECT_EQ(wide_to_utf8_buffer(c.src.c_str(), c.src_len, dst.data(), c.capacity), c.result);
    EXPECT_EQ(std::string(dst.data(), c.stored.size()), c.stored);
    for (size_t i = c.stored.size(); i < dst.size(); ++i) EXPECT_EQ(dst[i], kCanary) << i;
  }
}

TEST(TextConvertBuffers, EncodeUtf8) {
  const std::wstring units = {L'a', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD834), wchar_t(0xDD1E), wchar_t(0x1F600)};
  // 1 + 2 + 3 + 4 (joined pair) + 4
  EXPECT_EQ(encode_utf8(units.data(), static_cast<int>(units.size()), nullptr, 0), 14);
  EXPECT_EQ(encode_utf8(L"ab", -1, nullptr, 0), 3) << "the terminator counts";

  std::array<char, 16> dst;
  dst.fill(kCanary);
  ASSERT_EQ(encode_utf8(units.data(), static_cast<int>(units.size()), dst.data(), 16), 14);
  EXPECT_EQ(std::string(dst.data(), 14), "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xF0\x9F\x98\x80");
  EXPECT_EQ(dst[14], kCanary);

  // Stops before the first code point that does not fit whole.
  struct Case {
    int capacity;
    int result;
  };
  for (const Case c : {Case{2, 1}, Case{3, 3}, Case{5, 3}, Case{6, 6}, Case{9, 6}, Case{10, 10}}) {
    dst.fill(kCanary);
    EXPECT_EQ(encode_utf8(units.data(), static_cast<int>(units.size()), dst.data(), c.capacity), c.result);
    EXPECT_EQ(dst[c.result], kCanary) << c.capacity;
  }
  dst.fill(kCanary);
  const wchar_t euro = 0x20AC;
  EXPECT_EQ(encode_utf8(&euro, 1, dst.data(), 2), 0);
  EXPECT_EQ(dst[0], kCanary);

  EXPECT_EQ(encode_utf8(nullptr, 1, dst.data(), 4), 0);
  EXPECT_EQ(encode_utf8(L"a", 1, nullptr, 4), 0);
  EXPECT_EQ(encode_utf8(L"a", 1, dst.data(), -1), 0);
  wchar_t same[2] = {L'a', 0};
  EXPECT_EQ(encode_utf8(same, 1, reinterpret_cast<char*>(same), 4), 0);
}

TEST(TextConvertBuffers, DecodeUtf8ReadsOnlyItsLength) {
  // Exact-size heap copies, so the sanitizer build catches any read past the end.
  struct Case {
    std::string in;
    std::wstring out;
  };
  const Case cases[] = {
      {"\xF0\x9F\x98\x80", {wchar_t(0x1F600)}},
      {"a\xF0\x9F\x98", {L'a', wchar_t(0xFFFD)}},
      {"\xC3", {wchar_t(0xFFFD)}},
      {"x\xE2", {L'x', wchar_t(0xFFFD)}},
      {"", {}},
  };
  for (const Case& c : cases) {
    auto src = std::make_unique<char[]>(c.in.size() + (c.in.empty() ? 1 : 0));
    std::memcpy(src.get(), c.in.data(), c.in.size());
    std::vector<wchar_t> dst(c.in.size() + 1, kWideCanary);
    const int n = decode_utf8(dst.data(), src.get(), static_cast<int>(c.in.size()));
    ASSERT_EQ(static_cast<size_t>(n), c.out.size());
    EXPECT_TRUE(std::wstring(dst.data(), n) == c.out);
    EXPECT_EQ(dst[n], 0);
  }
  wchar_t dst[2] = {kWideCanary, kWideCanary};
  EXPECT_EQ(decode_utf8(dst, nullptr, 5), 0);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(decode_utf8(nullptr, "abc", 3), 0);
}

// ---------------------------------------------------------------- hex

TEST(TextConvertHex, ToHex) {
  const uint8_t data[] = {0x0A, 0xFF, 0x00, 0x9C};
  EXPECT_EQ(to_hex(data, 2), "0AFF");
  EXPECT_EQ(to_hex(data, 4), "0AFF009C");
  EXPECT_EQ(to_hex(nullptr, 4), "");
  EXPECT_EQ(to_hex(data, 0), "");
  EXPECT_EQ(to_hex(data, -3), "");
}

TEST(TextConvertHex, FromHexCommitsOnlyOnSuccess) {
  struct Case {
    std::string hex;
    int result;
    std::vector<uint8_t> decoded;
  };
  const std::string forty = "000102030405060708090A0B0C0D0E0F10111213";
  const Case cases[] = {
      {"0aFF", 2, {0x0A, 0xFF}},
      {"", 0, {}},
      {forty, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {forty + "14", -1, {}},  // 42 digits
      {"0A0g", -1, {}},        // the first pair is not written either
      {"0A0", -1, {}},
      {"0A 0", -1, {}},
      {"\xC3\xA9", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    for (bool text_form : {false, true}) {
      std::array<uint8_t, 21> out;
      out.fill(0xEE);
      const int r = text_form ? from_hex_text(c.hex.c_str(), out.data()) : from_hex(c.hex, out.data());
      EXPECT_EQ(r, c.result);
      for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i], i < c.decoded.size() ? c.decoded[i] : 0xEE) << i;
      }
    }
  }
  uint8_t out[20];
  EXPECT_EQ(from_hex_text(nullptr, out), 0);
  EXPECT_EQ(from_hex("00", nullptr), -1);
  const uint8_t id[20] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3};
  EXPECT_EQ(from_hex(to_hex(id, 20), out), 20);
  EXPECT_EQ(std::memcmp(out, id, 20), 0);
}

// ---------------------------------------------------------------- URL escapes

TEST(TextConvertUrl, Encode) {
  struct Case {
    std::string in;
    bool keep_dot;
    std::string out;
  };
  const Case cases[] = {
      {"AZaz09_-", false, "AZaz09_-"},
      {"a b", false, "a%20b"},
      {"v1.2", false, "v1%2E2"},
      {"v1.2", true, "v1.2"},
      {"~+/?=&:%", true, "%7E%2B%2F%3F%3D%26%3A%25"},
      {"\xC3\xA9", false, "%C3%A9"},
      {std::string("\0\xFF", 2), false, "%00%FF"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_encode(c.in, c.keep_dot), c.out) << c.in;
    EXPECT_EQ(url_decode(c.out, false), c.in) << c.out;
  }
}

TEST(TextConvertUrl, Decode) {
  struct Case {
    std::string in;
    bool plus_as_space;
    std::string out;
  };
  const Case cases[] = {
      {"%41+", true, "A "},
      {"%41+", false, "A+"},
      {"%4a%4A", false, "JJ"},  // both hex cases
      {"%e9", false, "\xE9"},
      {"%zz%", false, "%zz%"},  // invalid and truncated escapes stay as they are
      {"100%", false, "100%"},
      {"%4", false, "%4"},
      {"%%41", false, "%A"},
      {"a%4g", false, "a%4g"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(url_decode(c.in, c.plus_as_space), c.out) << c.in;
}

// ---------------------------------------------------------------- Base64

TEST(TextConvertBase64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64_encode(plain.data(), plain.size()), encoded);
    EXPECT_EQ(base64_encode_text(plain, false), encoded);
    EXPECT_EQ(base64_encode_text(plain, true), encoded);
    const std::vector<uint8_t> plain_bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64_encode_bytes(plain_bytes, false), std::vector<char>(encoded.begin(), encoded.end()));
    EXPECT_EQ(base64_decode(encoded), plain);
    EXPECT_EQ(base64_decode_strict(encoded), plain);
    std::string in_place = encoded;
    EXPECT_EQ(base64_decode_in_place(&in_place[0]), plain);
  }
  EXPECT_EQ(base64_encode(nullptr, 3), "");
}

TEST(TextConvertBase64, RandomBytesThroughStrictDecode) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 300; ++round) {
    std::string data(rng() % 400, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const std::string plain = base64_encode(data.data(), data.size());
    EXPECT_EQ(plain.size(), (data.size() + 2) / 3 * 4);
    EXPECT_EQ(base64_decode_strict(plain), data);
    EXPECT_EQ(base64_decode(plain), data);
    const std::string broken = base64_encode_text(data, true);
    EXPECT_EQ(base64_decode_strict(broken), data);
    std::string work = broken;
    EXPECT_EQ(base64_decode_in_place(&work[0]), data);
    EXPECT_EQ(std::strlen(work.c_str()), std::strlen(data.c_str())) << "a terminator follows the bytes";
  }
}

TEST(TextConvertBase64, StrictDecodeEdgeCases) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},   // line breaks are skipped
      {"Zm 9v\xC3\xA9YmFy", "foobar"},  // so is anything outside the alphabet
      {"QQ", ""},                   // a group left open
      {"Q=", ""},                   // one character before the fill
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QQ==garbage", "A"},  // anything after "=" is ignored
      {"=", ""},
      {std::string("Zm9v\0YmFy", 9), "foobar"},
  };
  for (const Case& c : cases) EXPECT_EQ(base64_decode_strict(c.in), c.out) << c.in;
  EXPECT_EQ(base64_decode_in_place(nullptr), "");
  char text[] = "QUJD";
  EXPECT_EQ(base64_decode_in_place(text), "ABC");
  EXPECT_STREQ(text, "ABC");
}

TEST(TextConvertBase64, LenientDecodeStopsAtTheFirstForeignCharacter) {
  EXPECT_EQ(base64_decode("Zm9v YmFy"), "foo");
  EXPECT_EQ(base64_decode("Zm9vYg"), "foob");
  EXPECT_EQ(base64_decode("Zm9vY"), "foo") << "a lone last character gives nothing";
  EXPECT_EQ(base64_decode("Zm9v\xC3YmFy"), "foo");
  EXPECT_EQ(base64_decode(""), "");
}

TEST(TextConvertBase64, LineBreaks) {
  const std::string bytes78(78, 'x');
  const std::string with = base64_encode_text(bytes78, true);
  const std::string without = base64_encode_text(bytes78, false);
  ASSERT_EQ(without.size(), 104u);
  EXPECT_EQ(with, without + "\r\n");

  // 25 full groups and one byte: the break stands before the fill.
  const std::string bytes76(76, 'x');
  const std::string plain76 = base64_encode(bytes76.data(), bytes76.size());
  EXPECT_EQ(base64_encode_text(bytes76, true), plain76.substr(0, 102) + "\r\n==");

  // Two full lines and a short one.
  const std::string bytes200(200, 'y');
  const std::string lines = base64_encode_text(bytes200, true);
  const std::string plain200 = base64_encode(bytes200.data(), bytes200.size());
  EXPECT_EQ(lines, plain200.substr(0, 104) + "\r\n" + plain200.substr(104, 104) + "\r\n" + plain200.substr(208));
  const std::vector<char> as_vector = base64_encode_bytes(std::vector<uint8_t>(bytes200.begin(), bytes200.end()), true);
  EXPECT_EQ(std::string(as_vector.begin(), as_vector.end()), lines);
}

TEST(TextConvertBase64, AlphabetHelpers) {
  for (int i = 0; i < 64; ++i) EXPECT_EQ(base64_char(i), kBase64Alphabet[i]);
  EXPECT_EQ(base64_char(64), '=');
  EXPECT_EQ(base64_char(65), 'A');
  EXPECT_EQ(base64_char(-1), 'A');
  // Only the 64 ASCII alphabet characters, whatever the locale thinks of bytes from 0x80 up.
  int members = 0;
  for (int b = 0; b < 256; ++b) {
    const bool member = is_base64_char(static_cast<char>(b));
    members += member;
    EXPECT_EQ(member, std::strchr(kBase64Alphabet, b) != nullptr && b != 0) << b;
  }
  EXPECT_EQ(members, 64);
}

// ---------------------------------------------------------------- case helpers

TEST(TextConvertCase, OnlyAsciiLettersChange) {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  std::string lower = all, upper = all;
  EXPECT_EQ(to_lower(&lower[0], 256), &lower[0]);
  EXPECT_EQ(to_upper(&upper[0], 256), &upper[0]);
  for (int b = 0; b < 256; ++b) {
    const bool is_upper = b >= 'A' && b <= 'Z', is_lower = b >= 'a' && b <= 'z';
    EXPECT_EQ(static_cast<unsigned char>(lower[b]), is_upper ? b + 32 : b) << b;
    EXPECT_EQ(static_cast<unsigned char>(upper[b]), is_lower ? b - 32 : b) << b;
  }
  char partial[] = "ABCD";
  to_lower(partial, 2);
  EXPECT_STREQ(partial, "abCD");
  EXPECT_EQ(to_lower(nullptr, 5), nullptr);
}

TEST(TextConvertCase, CompareNocase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"Hello", "hELLO", 0}, {"abc", "abd", -1}, {"ABD", "abc", 1}, {"ab", "abc", -1},
      {"_", "A", -1},  // compared lowered: '_' < 'a'
      {"\xC4", "\xE4", -1}, {"\xE4", "\xE4", 0}, {"", "", 0},
      {nullptr, "a", -1}, {"a", nullptr, 1}, {nullptr, nullptr, 0},
  };
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  const auto widen = [](const char* s) {  // byte by byte, so 0xC4 stays U+00C4
    std::wstring w;
    for (; s && *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return w;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compare_nocase(c.a, c.b)), c.sign) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    const std::wstring wa = widen(c.a), wb = widen(c.b);
    EXPECT_EQ(sign(compare_nocase_wide(c.a ? wa.c_str() : nullptr, c.b ? wb.c_str() : nullptr)), c.sign);
  }
  EXPECT_NE(compare_nocase_wide(L"\u00C4", L"\u00E4"), 0) << "no folding outside ASCII";
}

}  // namespace
}  // namespace qx::utils
