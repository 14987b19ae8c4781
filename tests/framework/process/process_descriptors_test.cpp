// A hidden child gets /dev/null as its standard streams and none of our other descriptors, on
// both ways of starting it (posix_spawn, and the fork that ties the child to its starter).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/process/process.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

TEST(ProcessDescriptorsTest, HiddenChildrenInheritNothingButNullStreams) {
  palvo::test::TempDir dir;
  // Neither close-on-exec: a plain inherited descriptor, and one far up the table.
  const int plain = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(plain, 0);
  ASSERT_EQ(::dup2(plain, 900), 900);
  for (bool tied_to_starter : {false, true}) {
    const std::string out = dir.file(tied_to_starter ? "tied" : "spawned");
    const std::string script = "o=$(readlink /proc/$$/fd/1); { readlink /proc/$$/fd/0; echo \"$o\"; "
                               "readlink /proc/$$/fd/2; echo; ls /proc/$$/fd; } > \"$1\"";
    ASSERT_EQ(run_process("/bin/sh", {"-c", script, "sh", out}, 10000, tied_to_starter, true, tied_to_starter), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The listing is taken inside the shell's own redirection, which adds descriptors of its own;
    // no pipeline, whose pipes the shell would hold while the listing runs.
    EXPECT_EQ(text.str().substr(0, 31), "/dev/null\n/dev/null\n/dev/null\n\n") << tied_to_starter;
    std::string listing = " " + text.str().substr(31);
    std::replace(listing.begin(), listing.end(), '\n', ' ');
    EXPECT_EQ(listing.find(" " + std::to_string(plain) + " "), std::string::npos) << text.str();
    EXPECT_EQ(listing.find(" 900 "), std::string::npos) << text.str();
  }
  ::close(900);
  ::close(plain);
}

}  // namespace
}  // namespace qx::utils
