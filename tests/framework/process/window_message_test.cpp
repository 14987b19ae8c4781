#include "framework/process/window_message.h"

#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/window_socket.h"
#include "tests/framework/process/probe_runner.h"
#include "tests/support/test_env.h"
#include "tests/support/user_namespace.h"

namespace qx::utils {
namespace {

using platform::kCopyData;
using platform::WindowMessage;
using platform::WindowMessageListener;

constexpr char kTitle[] = "Palvo Korvel (test)";

WindowMessageListener make_listener(const std::string& path) {
  return WindowMessageListener(path, {kMsgBringToFront, kMsgDiskFull, kCopyData});
}

TEST(WindowMessageTest, PostedMessagesAndDataBlocksArrive) {
  std::string path = platform::window_socket_path(kTitle);
  EXPECT_EQ(path, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/palvo/window-Palvo_Korvel__test_");
  WindowMessageListener listener(path, {kMsgBringToFront, kMsgDiskFull, kCopyData});
  ASSERT_TRUE(listener.ok());

  EXPECT_EQ(send_to_window(kTitle, nullptr, 3, 7, kMsgBringToFront, 100), 0);
  WindowMessage got;
  ASSERT_TRUE(listener.receive(1000, got));
  EXPECT_EQ(got.msg, 2324);
  EXPECT_EQ(got.wparam, 3);
  EXPECT_EQ(got.lparam, 7);

  EXPECT_EQ(send_to_window(kTitle, nullptr, 0, 0, 0, 100), 0);
  ASSERT_TRUE(listener.receive(1000, got));
  EXPECT_EQ(got.msg, kCopyData);
  EXPECT_EQ(got.wparam, 100);
  EXPECT_TRUE(got.data.empty());

  EXPECT_EQ(send_to_window(kTitle, "hello", 5, 9, -1, 100), 0);
  ASSERT_TRUE(listener.receive(1000, got));
  EXPECT_EQ(got.wparam, 9);
  EXPECT_EQ(std::string(got.data.begin(), got.data.end()), "hello");

  // Sent, but not a message the window knows.
  EXPECT_EQ(send_to_window(kTitle, nullptr, 0, 0, 4242, 100), 0);
  EXPECT_FALSE(listener.receive(100, got));
  EXPECT_EQ(listener.refused(), 1);
}

TEST(WindowMessageTest, NoListeningWindowGivesMinusOne) {
  EXPECT_EQ(send_to_window("Nobody Here", nullptr, 0, 0, kMsgBringToFront, 100), -1);
  EXPECT_EQ(send_to_window("Nobody Here", "x", 1, 0, 0, 100), -1);
  {
    WindowMessageListener listener = make_listener(platform::window_socket_path(kTitle));
  }
  EXPECT_EQ(send_to_window(kTitle, nullptr, 0, 0, kMsgBringToFront, 100), -1);
  // A stale socket file whose owner is gone.
  std::string stale = platform::window_socket_path("Stale");
  {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  EXPECT_EQ(send_to_window("Stale", nullptr, 0, 0, kMsgBringToFront, 100), -1);
  WindowMessageListener replacing = make_listener(stale);
  EXPECT_TRUE(replacing.ok());
}

TEST(WindowMessageTest, AnotherUsersDatagramIsRefused) {
  // A folder the other user can reach; the runtime folder itself is closed to it.
  palvo::test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  std::string path = dir.file("window");
  WindowMessageListener listener = make_listener(path);
  ASSERT_TRUE(listener.ok());
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

  palvo::test::ProbeRun foreign({"--send-raw", path, "2324"}, palvo::test::ProbeUser::another);
  int status = foreign.wait();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    GTEST_SKIP() << "the probe did not run as another user here (status " << status << "), "
                 << palvo::test::privileges_note();
  }
  WindowMessage got;
  EXPECT_FALSE(listener.receive(200, got));
  EXPECT_EQ(listener.refused(), 1);

  palvo::test::ProbeRun own({"--send-raw", path, "2325"});
  EXPECT_EQ(own.wait(), 0);
  ASSERT_TRUE(listener.receive(1000, got));
  EXPECT_EQ(got.msg, 2325);
}

TEST(WindowMessageTest, SenderRefusesASocketOfAnotherUser) {
  std::string path = platform::window_socket_path(kTitle);
  WindowMessageListener listener = make_listener(path);
  if (const std::string why_not = palvo::test::give_to_another_user(path); !why_not.empty()) GTEST_SKIP() << why_not;
  WindowMessage message;
  message.msg = kMsgBringToFront;
  EXPECT_EQ(platform::send_window_datagram(path, message, 0), -EPERM);
  WindowMessage got;
  EXPECT_FALSE(listener.receive(100, got));
}

}  // namespace
}  // namespace qx::utils
