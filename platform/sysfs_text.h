#pragma once
// Small text files of the kernel and the device manager (/sys, /run/udev).

#include <string>

namespace qx::platform {

// The first line of a file without its trailing blanks; "" when it cannot be read.
std::string read_first_line(const std::string& path);

}  // namespace qx::platform
