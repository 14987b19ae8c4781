#pragma once
// The descriptors this process holds, read in-process from /proc/self/fd, so that no helper
// program (and no pipe to it) is counted or can race the count.

#include <string>
#include <vector>

namespace palvo::test {

// The open descriptor numbers, ascending, without the one the listing itself uses.
std::vector<int> open_descriptors();
int count_open_descriptors();

// Whether one of them is the file at `path` (the same file, by whatever name it was opened).
bool holds_open(const std::string& path);

}  // namespace palvo::test
