#include "framework/xml/veld_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/text/text_convert.h"

namespace Veld {

const char kXmlBlanks[] = " \t\r\n";

namespace {

struct Entity {
  char plain;
  const char* reference;
  size_t length;
};

// Decoding tests them in this order.
constexpr Entity kEntities[] = {
    {'&', "&amp;", 5}, {'"', "&quot;", 6}, {'\'', "&apos;", 6}, {'<', "&lt;", 4}, {'>', "&gt;", 4},
};

const Entity* entity_for(char c) {
  for (const Entity& e : kEntities) {
    if (e.plain == c) return &e;
  }
  return nullptr;
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string xml_encode(const std::string& text) {
  if (text.find_first_of("\"&'<>") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  for (char c : text) {
    if (const Entity* e = entity_for(c)) {
      out.append(e->reference, e->length);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void xml_decode(const char* data, int length, std::string& out, bool append) {
  if (!append) out.clear();
  if (data == nullptr || length <= 0) return;
  const size_t n = static_cast<size_t>(length);
  out.reserve(out.size() + n);
  size_t i = 0;
  while (i < n) {
    const char* amp = static_cast<const char*>(std::memchr(data + i, '&', n - i));
    if (amp == nullptr) {
      out.append(data + i, n - i);
      break;
    }
    const size_t at = static_cast<size_t>(amp - data);
    out.append(data + i, at - i);
    const Entity* found = nullptr;
    for (const Entity& e : kEntities) {
      if (n - at >= e.length && std::memcmp(data + at, e.reference, e.length) == 0) {
        found = &e;
        break;
      }
    }
    if (found) {
      out.push_back(found->plain);
      i = at + found->length;
    } else {
      out.push_back('&');
      i = at + 1;
    }
  }
}

std::string trim(const std::string& text, const std::string& set) {
  const size_t first = text.find_first_not_of(set);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

std::string to_hex(const unsigned char* data, int length) { return qx::utils::to_hex(data, length); }

int from_hex(const std::string& hex, unsigned char* out, int capacity) {
  if (hex.size() % 2 != 0) return -1;
  const size_t bytes = hex.size() / 2;
  if (capacity < 0 || bytes > static_cast<size_t>(capacity)) return -1;
  if (bytes > 0 && out == nullptr) return -1;
  // Check every digit first so a failure leaves the output untouched.
  for (unsigned char c : hex) {
    if (hex_value(c) < 0) return -1;
  }
  for (size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<unsigned char>(hex_value(static_cast<unsigned char>(hex[2 * i])) << 4 |
                                        hex_value(static_cast<unsigned char>(hex[2 * i + 1])));
  }
  return static_cast<int>(bytes);
}

std::string make_time_id() {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr))));
  return text;
}

std::string make_counter_id(uint16_t& counter) {
  if (counter == 0xFFFF) counter = 0;
  ++counter;
  char text[16];
  std::snprintf(text, sizeof text, "%04x%04x", static_cast<unsigned>(std::time(nullptr) & 0xFFFF),
                static_cast<unsigned>(counter));
  return text;
}

}  // namespace Veld
