// A runtime folder someone else took: the process says why on stderr and goes on with a private
// folder of its own, which it removes at its end.

#include "platform/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "platform/process_end.h"
#include "tests/support/test_env.h"
#include "tests/support/user_namespace.h"

namespace qx::platform {
namespace {

using palvo::test::StderrCapture;

struct TakenFolder {
  const char* name;
  const char* reason;
  // Puts something unusable at `path`; "" once done, else why this machine cannot.
  std::string (*take)(const std::string& path);
};

std::ostream& operator<<(std::ostream& out, const TakenFolder& t) { return out << t.name; }

class RuntimeFolderTaken : public ::testing::TestWithParam<TakenFolder> {};

TEST_P(RuntimeFolderTaken, APrivateFolderTakesItsPlaceUntilTheProcessEnds) {
  const TakenFolder& taken = GetParam();
  palvo::test::TempDir runtime;
  const std::string shared = runtime.file("palvo");
  if (const std::string why_not = taken.take(shared); !why_not.empty()) GTEST_SKIP() << why_not;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

  StderrCapture err(runtime.file("stderr.txt"));
  const std::string folder = runtime_folder();
  const std::string said = err.text();

  const std::string prefix = "/tmp/palvo-" + std::to_string(::geteuid()) + "-";
  ASSERT_EQ(folder.compare(0, prefix.size(), prefix), 0) << folder;
  ASSERT_EQ(folder.back(), '/');
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(said.find(shared), std::string::npos) << said;
  EXPECT_NE(said.find(taken.reason), std::string::npos) << said;
  EXPECT_NE(said.find(folder.substr(0, folder.size() - 1)), std::string::npos) << said;

  const RuntimeFolderFallback fallback = runtime_folder_fallback();
  EXPECT_EQ(fallback.shared, shared);
  EXPECT_EQ(fallback.reason, taken.reason);
  EXPECT_EQ(fallback.folder, folder);
  EXPECT_EQ(runtime_folder(), folder) << "one folder for the process's whole life";

  // Locks work in it; at the process's end it goes with what is in it.
  NamedMutex mutex("PalvoKorvelCapture");
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_EQ(named_mutex_path("PalvoKorvelCapture"), folder + "PalvoKorvelCapture.lock");
  run_process_end_work();
  EXPECT_NE(::access(folder.c_str(), F_OK), 0) << folder << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RuntimeFolderTaken,
    ::testing::Values(TakenFolder{"another_users_folder", "it belongs to another user",
                                  [](const std::string& path) {
                                    return ::mkdir(path.c_str(), 0700) == 0 ? palvo::test::give_to_another_user(path)
                                                                            : std::string(std::strerror(errno));
                                  }},
                      TakenFolder{"a_plain_file", "it is not a folder",
                                  [](const std::string& path) {
                                    return std::ofstream(path) ? std::string() : std::string(std::strerror(errno));
                                  }},
                      TakenFolder{"a_link_to_our_folder", "it is not a folder",
                                  [](const std::string& path) {
                                    const std::string target = path + "-target";
                                    return ::mkdir(target.c_str(), 0700) == 0 &&
                                                   ::symlink(target.c_str(), path.c_str()) == 0
                                               ? std::string()
                                               : std::string(std::strerror(errno));
                                  }}),
    [](const ::testing::TestParamInfo<TakenFolder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx::platform
