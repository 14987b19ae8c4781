#include "platform/named_mutex.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/runtime_folder.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace qx::platform {
namespace {

// A child process that takes the lock, reports through a pipe and then sleeps until killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& name) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      NamedMutex mutex(name);
      char ok = mutex.try_lock() ? '1' : '0';
      (void)!::write(fds[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char ok = 0;
    EXPECT_EQ(::read(fds[0], &ok, 1), 1);
    ::close(fds[0]);
    locked_ = ok == '1';
  }
  ~LockHolder() { kill(); }
  bool locked() const { return locked_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST(NamedMutexTest, SecondProcessIsRefusedUntilTheHolderDies) {
  LockHolder holder("palvo-mutex-test");
  ASSERT_TRUE(holder.locked());
  EXPECT_TRUE(NamedMutex::is_held("palvo-mutex-test"));
  NamedMutex mine("palvo-mutex-test");
  EXPECT_FALSE(mine.try_lock());
  EXPECT_FALSE(mine.owns());

  holder.kill();  // SIGKILL: no chance to unlock, the kernel must drop it
  EXPECT_FALSE(NamedMutex::is_held("palvo-mutex-test"));
  EXPECT_TRUE(mine.try_lock());
  EXPECT_TRUE(NamedMutex::is_held("palvo-mutex-test"));
  mine.unlock();
  EXPECT_FALSE(NamedMutex::is_held("palvo-mutex-test"));
}

TEST(NamedMutexTest, TwoHoldersInOneProcessExcludeEachOther) {
  NamedMutex first("palvo-one-process");
  NamedMutex second("palvo-one-process");
  EXPECT_FALSE(NamedMutex::is_held("palvo-one-process"));
  ASSERT_TRUE(first.try_lock());
  EXPECT_TRUE(first.try_lock());  // holding already
  EXPECT_FALSE(second.try_lock());
  first.unlock();
  EXPECT_TRUE(second.try_lock());
}

TEST(NamedMutexTest, StartedChildrenDoNotKeepTheLock) {
  NamedMutex mutex("palvo-no-inherit");
  ASSERT_TRUE(mutex.try_lock());
  pid_t child = -1;
  const char* argv[] = {"sleep", "5", nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  mutex.unlock();
  EXPECT_FALSE(NamedMutex::is_held("palvo-no-inherit"));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(NamedMutexTest, LockFileLivesInAPrivateFolderAndLinksAreRefused) {
  std::string folder = runtime_folder();
  ASSERT_EQ(folder, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/palvo/");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  palvo::test::TempDir outside;
  std::string target = outside.file("target");
  ASSERT_EQ(::symlink(target.c_str(), (folder + "linked.lock").c_str()), 0);
  NamedMutex linked("linked");
  EXPECT_FALSE(linked.try_lock());
  EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link was followed";

  for (const char* bad : {"", "../escape", "a/b", ".hidden"}) {
    NamedMutex mutex(bad);
    EXPECT_FALSE(mutex.try_lock()) << bad;
  }
}

TEST(NamedMutexTest, FallsBackToTmpWithoutRuntimeFolder) {
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(runtime_folder(), "/tmp/palvo-" + std::to_string(::geteuid()) + "/");
}

}  // namespace
}  // namespace qx::platform
