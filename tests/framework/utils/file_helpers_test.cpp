#include "framework/utils/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

using palvo::test::TempDir;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(PathTextTest, JoinSplitNameAndExtension) {
  struct {
    const char* a;
    const char* b;
    const char* joined;
  } joins[] = {{"", "x", "x"}, {"/a/", "b", "/a/b"}, {"/a", "b", "/a/b"}, {"a\\", "b", "a\\/b"}};
  for (const auto& j : joins) EXPECT_EQ(path_join(j.a, j.b), j.joined) << j.a;
  EXPECT_EQ(path_join_w(L"", L"x"), L"x");
  EXPECT_EQ(path_join_w(L"/a", L"\u00e9"), L"/a/\u00e9");

  std::string folder = "kept", name = "kept";
  EXPECT_FALSE(split_path("file.txt", folder, name));
  EXPECT_EQ(folder, "kept");
  EXPECT_EQ(name, "kept");
  EXPECT_TRUE(split_path("/a/b/c.txt", folder, name));
  EXPECT_EQ(folder, "/a/b/");
  EXPECT_EQ(name, "c.txt");
  std::wstring wfolder, wname;
  EXPECT_TRUE(split_path_w(L"/a/b", wfolder, wname));
  EXPECT_EQ(wfolder, L"/a/");
  EXPECT_EQ(wname, L"b");

  EXPECT_EQ(folder_of("/a/b/c"), "/a/b/");
  EXPECT_EQ(folder_of("c"), "");
  EXPECT_EQ(file_name_of("c"), "c");
  EXPECT_EQ(file_name_of("/a/b/"), "/a/b/");
  EXPECT_EQ(file_name_of("/a/b/c"), "c");
  EXPECT_EQ(extension_of("/ver1.2/file"), "2/file");
  EXPECT_EQ(extension_of("/a/b.mp4"), "mp4");
  EXPECT_EQ(extension_of("/a/b"), "");
}

TEST(PathTextTest, CutAtAndReplaceExtension) {
  EXPECT_EQ(cut_at("key=value", "=", true), "value");
  EXPECT_EQ(cut_at("key=value", "=", false), "key=");
  EXPECT_EQ(cut_at("a--b--c", "--", true), "-b--c");
  EXPECT_EQ(cut_at("abc", "=", true), "");
  EXPECT_EQ(replace_extension("/a.b/name.txt", "mp4"), "/a.b/name.mp4");
  EXPECT_EQ(replace_extension("/a.b/name", ".mp4"), "/a.b/name.mp4");
  EXPECT_EQ(replace_extension("/a/name.tar", ""), "/a/name");
}

TEST(FolderTest, EnsureDirectoryPathMakesPrivateChainsAndRefusesFiles) {
  TempDir dir;
  std::string deep = dir.file("a/b/c/");
  EXPECT_EQ(ensure_directory_path(deep), 0);
  EXPECT_TRUE(is_directory(dir.file("a/b/c")));
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ensure_directory_path(dir.file("a/b/c")), 0);  // already there

  put(dir.file("plain"), "x");
  EXPECT_EQ(ensure_directory_path(dir.file("plain")), -1);
  EXPECT_EQ(ensure_directory_path(dir.file("plain/sub")), -1);
  EXPECT_EQ(ensure_directory_path(""), -1);
  EXPECT_EQ(change_directory("", true), -1);
  EXPECT_EQ(change_directory(dir.file("plain/sub"), true), -1);
}

TEST(SinglePathTest, ExistsRemoveMoveSameSize) {
  TempDir dir;
  std::string file = dir.file("f.bin");
  put(file, "12345");
  EXPECT_TRUE(path_exists(file));
  EXPECT_TRUE(path_exists(dir.path()));
  EXPECT_FALSE(path_exists(dir.file("none")));
  EXPECT_FALSE(is_directory(file));
  EXPECT_TRUE(is_writable(file));
  EXPECT_FALSE(is_writable(dir.file("none")));
  EXPECT_EQ(file_size(file), 5u);
  EXPECT_EQ(file_size(dir.file("none")), 0u);
  EXPECT_TRUE(resize_file(file, 3));
  EXPECT_EQ(slurp(file), "123");
  EXPECT_TRUE(resize_file(file, 5000000000ull));  // sizes are 64-bit
  EXPECT_EQ(file_size(file), 5000000000ull);
  EXPECT_TRUE(resize_file(file, 3));

  EXPECT_TRUE(same_file(file, dir.path() + "/./f.bin"));
  EXPECT_FALSE(same_file(file, dir.file("none")));

  put(dir.file("target"), "old");
  EXPECT_TRUE(move_file(file, dir.file("target")));  // replaces
  EXPECT_EQ(slurp(dir.file("target")), "123");
  EXPECT_FALSE(path_exists(file));
  EXPECT_TRUE(rename_path(dir.file("target"), dir.file("renamed")));
  EXPECT_FALSE(rename_path(dir.file("target"), dir.file("again")));

  ASSERT_EQ(ensure_directory_path(dir.file("full")), 0);
  put(dir.file("full/x"), "x");
  EXPECT_FALSE(remove_path(dir.file("full")));
  EXPECT_TRUE(path_exists(dir.file("full/x")));
  EXPECT_TRUE(remove_path(dir.file("full/x")));
  EXPECT_TRUE(remove_path(dir.file("full")));

  // A link goes, its target stays.
  ASSERT_EQ(::symlink(dir.file("renamed").c_str(), dir.file("link").c_str()), 0);
  EXPECT_TRUE(remove_path(dir.file("link")));
  EXPECT_TRUE(path_exists(dir.file("renamed")));

  SpaceInfo space;
  ASSERT_TRUE(disk_space(dir.path(), space));
  EXPECT_GT(space.capacity, 0u);
  EXPECT_LE(space.available, space.capacity);
  EXPECT_FALSE(disk_space(dir.file("none"), space));
}

TEST(WholeFileTest, WriteFileCreatesPrivateFilesAppendsAndReportsFailures) {
  TempDir dir;
  std::string file = dir.file("w.bin");
  EXPECT_EQ(write_file("abc", 3, file, false), 3);
  EXPECT_EQ(write_file("de", 2, file, true), 2);
  EXPECT_EQ(slurp(file), "abcde");
  EXPECT_EQ(write_file("z", 1, file, false), 1);
  EXPECT_EQ(slurp(file), "z");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(write_file("abc", 3, dir.file("missing/w.bin"), false), -1);
  EXPECT_FALSE(path_exists(dir.file("missing")));
  EXPECT_EQ(write_file("abc", 3, "/dev/full", false), -1);  // disk full
}

TEST(WholeFileTest, StdioFileOpensAtStartOrEnd) {
  TempDir dir;
  std::string file = dir.file("s.bin");
  {
    StdioFile out(file.c_str(), false, false);
    ASSERT_NE(out.file, nullptr);
    EXPECT_EQ(std::fputs("hello", out.file), 1);
  }
  StdioFile at_end(file.c_str(), true, true);
  ASSERT_NE(at_end.file, nullptr);
  EXPECT_EQ(::ftello(at_end.file), 5);
  EXPECT_EQ(::fcntl(::fileno(at_end.file), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  at_end.close();
  EXPECT_EQ(at_end.file, nullptr);
  StdioFile missing(dir.file("none").c_str(), true, false);
  EXPECT_EQ(missing.file, nullptr);
}

TEST(CopyFileTest, CopiesOverwritesMakesFoldersAndRefusesBadTargets) {
  TempDir dir;
  std::string source = dir.file("src.bin");
  std::string content(200000, 'q');
  put(source, content);
  EXPECT_EQ(copy_file(source, dir.file("new/deeper/dst.bin")), 0);
  EXPECT_EQ(slurp(dir.file("new/deeper/dst.bin")), content);
  put(dir.file("old.bin"), "old");
  EXPECT_EQ(copy_file(source, dir.file("old.bin")), 0);
  EXPECT_EQ(slurp(dir.file("old.bin")), content);

  EXPECT_EQ(copy_file(source, "bare-name.bin"), -1);
  EXPECT_FALSE(path_exists("bare-name.bin"));
  EXPECT_EQ(copy_file(dir.file("none"), dir.file("x")), -ENOENT);
  EXPECT_EQ(copy_file(source, source), -EINVAL);
  EXPECT_EQ(slurp(source), content) << "copying onto itself must not empty the file";
  EXPECT_EQ(copy_file(source, "/dev/full"), -ENOSPC);
  EXPECT_FALSE(is_company_file(L"/proc/self/exe"));
}

}  // namespace
}  // namespace qx::utils
