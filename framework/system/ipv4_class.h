#pragma once
// Classes of dotted IPv4 texts. Parts that do not scan count as 0.

#include <string>

namespace qx::utils {

bool is_loopback_ipv4(const std::string& address);  // 127.x.x.x
bool is_unicast_ipv4(const std::string& address);   // not empty, not loopback, not multicast
bool is_private_ipv4(const std::string& address);   // 10/8, 172.16/12, 192.168/16, 169.254/16; never "127.0.0.1"
bool is_public_ipv4(const std::string& address);    // unicast and not private

}  // namespace qx::utils
