#include "framework/files/data_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/files/file_helpers.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

TEST(DataFoldersTest, ModulePathsNameThisExecutable) {
  std::string path = get_module_path();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(same_file(path, "/proc/self/exe"));
  EXPECT_EQ(get_module_directory() + get_module_file_name(), path);
  EXPECT_EQ(get_module_directory().back(), '/');
  EXPECT_EQ(get_module_file_path(nullptr), path);
  EXPECT_TRUE(is_directory(get_system_directory()));
}

TEST(DataFoldersTest, AppDataFolderFollowsXdgAndIsPrivate) {
  std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/palvo";
  EXPECT_FALSE(path_exists(expected));
  EXPECT_EQ(get_app_data_path(1, false), expected);
  EXPECT_FALSE(path_exists(expected));
  EXPECT_EQ(get_app_data_path(), expected);
  struct stat st {};
  ASSERT_EQ(::stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(get_app_data_path(1, false), std::string(std::getenv("HOME")) + "/.local/share/palvo");
}

TEST(DataFoldersTest, UserDataFolderReadsUserDirsOrFallsBackToDocuments) {
  std::string home = std::getenv("HOME");
  EXPECT_EQ(get_user_data_path(false), home + "/Documents/Palvo Files");
  std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs")
      << "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
  EXPECT_EQ(get_user_data_path(true), home + "/Papiere/Palvo Files");
  EXPECT_TRUE(is_directory(home + "/Papiere/Palvo Files"));
}

TEST(DataFoldersTest, TempFileTextIsCappedAndCannotEscapeTheTempFolder) {
  palvo::test::TempDir temp;
  palvo::test::ScopedEnv keep_tmpdir("TMPDIR");
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  EXPECT_EQ(get_temp_path(), temp.path() + "/");
  std::ofstream(temp.file("long.txt")) << std::string(2000, 'a');
  EXPECT_EQ(read_temp_file_text("long.txt"), std::string(1024, 'a'));
  std::ofstream(temp.file("nul.txt")) << std::string("ab\0cd", 5);
  EXPECT_EQ(read_temp_file_text("nul.txt"), "ab");
  EXPECT_EQ(read_temp_file_text("none.txt"), "");

  palvo::test::TempDir outside;
  std::ofstream(outside.file("secret")) << "secret";
  ASSERT_EQ(::mkdir(temp.file("sub").c_str(), 0700), 0);
  std::string escaping = "../" + file_name_of(outside.path()) + "/secret";
  for (const std::string& name : {escaping, std::string("sub/../long.txt"), std::string(".."), std::string("")}) {
    EXPECT_EQ(read_temp_file_text(name), "") << name;
  }
  ASSERT_EQ(::symlink(outside.file("secret").c_str(), temp.file("link").c_str()), 0);
  EXPECT_EQ(read_temp_file_text("link"), "");
  EXPECT_EQ(::access(outside.file("secret").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace qx::utils
