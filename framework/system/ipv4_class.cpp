#include "framework/system/ipv4_class.h"

#include <cstdio>

namespace qx::utils {
namespace {

struct Parts {
  int a = 0, b = 0, c = 0, d = 0;
};

Parts scan(const std::string& address) {
  Parts p;
  std::sscanf(address.c_str(), "%d.%d.%d.%d", &p.a, &p.b, &p.c, &p.d);
  return p;
}

}  // namespace

bool is_loopback_ipv4(const std::string& address) { return scan(address).a == 127; }

bool is_unicast_ipv4(const std::string& address) {
  if (address.empty()) return false;
  const Parts p = scan(address);
  return p.a != 127 && !(p.a >= 224 && p.a <= 239);
}

bool is_private_ipv4(const std::string& address) {
  if (address.empty() || address == "127.0.0.1") return false;
  const Parts p = scan(address);
  return p.a == 10 || (p.a == 172 && p.b >= 16 && p.b <= 31) || (p.a == 192 && p.b == 168) ||
         (p.a == 169 && p.b == 254);
}

bool is_public_ipv4(const std::string& address) { return is_unicast_ipv4(address) && !is_private_ipv4(address); }

}  // namespace qx::utils
