#include "framework/files/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/buffer.h"
#include "framework/text/text_convert.h"
#include "framework/text/version.h"
#include "tests/support/test_env.h"
#include "tests/support/unwritable_folder.h"

namespace qx::utils {
namespace {

using palvo::test::TempDir;
using palvo::test::UnwritableFolder;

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

TEST(SinglePathTest, ANewFileFitsInAFolderAndLeavesNothingBehind) {
  TempDir dir;
  put(dir.file("plain"), "x");
  EXPECT_TRUE(can_create_file_in(dir.path()));
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.path().c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
  }
  EXPECT_EQ(names, std::vector<std::string>{"plain"}) << "the probe left a file behind";
  EXPECT_FALSE(can_create_file_in(dir.file("none")));
  EXPECT_FALSE(can_create_file_in(dir.file("plain")));
  EXPECT_FALSE(can_create_file_in(""));
}

// Folders that exist but take no file, even from root as the tests run.
class UnwritableFolderTest : public ::testing::TestWithParam<UnwritableFolder::Kind> {};

TEST_P(UnwritableFolderTest, TakesNoNewFile) {
  UnwritableFolder folder(GetParam());
  if (!folder.available()) GTEST_SKIP() << folder.why();
  EXPECT_TRUE(is_directory(folder.path()));
  EXPECT_FALSE(can_create_file_in(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnwritableFolderTest,
                         ::testing::Values(UnwritableFolder::Kind::read_only_mount, UnwritableFolder::Kind::immutable),
                         [](const ::testing::TestParamInfo<UnwritableFolder::Kind>& info) {
                           return std::string(info.param == UnwritableFolder::Kind::immutable ? "Immutable"
                                                                                               : "ReadOnlyMount");
                         });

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

TEST(WholeFileTest, ReadFileCapsAtTenMebibytes) {
  TempDir dir;
  std::string file = dir.file("cap.bin");
  put(file, "");
  ASSERT_TRUE(resize_file(file, 10485760));
  qx::common::Buffer buffer;
  EXPECT_EQ(read_file(file, buffer, false), 10485760);
  EXPECT_EQ(buffer.size(), 10485760u);
  EXPECT_EQ(*buffer.write_ptr(), 0);

  ASSERT_TRUE(resize_file(file, 10485761));
  buffer.clear();
  buffer.append("held", 4);
  EXPECT_EQ(read_file(file, buffer, false), -1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.read_ptr()), buffer.size()), "held");

  EXPECT_EQ(read_file(dir.file("none"), buffer, false), -1);
  EXPECT_EQ(read_file(dir.path(), buffer, false), -1);  // a folder
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(read_file(dir.file("fifo"), buffer, false), -1);  // and no hang
  EXPECT_EQ(copy_file(dir.file("fifo"), dir.file("fifo-copy")), -EINVAL);
  EXPECT_FALSE(path_exists(dir.file("fifo-copy")));
}

TEST(WholeFileTest, ReadFileAppendsBehindUnreadBytes) {
  TempDir dir;
  put(dir.file("part.txt"), "NEW-DATA-20-BYTES-OK");
  put(dir.file("empty.txt"), "");
  // Unread bytes sit far into a block with little space behind them.
  qx::common::Buffer buffer(nullptr, 100, true);
  std::string front(90, 'a');
  front.replace(50, 40, std::string(40, 'b'));
  buffer.append(front.data(), 90);
  buffer.consume(50);
  ASSERT_LT(buffer.space(), 21u);
  EXPECT_EQ(read_file(dir.file("part.txt"), buffer, true), 20);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.read_ptr())), std::string(40, 'b') + "NEW-DATA-20-BYTES-OK");

  EXPECT_EQ(read_file(dir.file("empty.txt"), buffer, false), 0);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(*buffer.write_ptr(), 0);
}

TEST(WholeFileTest, FileMd5MatchesAnIndependentTool) {
  TempDir dir;
  put(dir.file("abc"), "abc");
  EXPECT_EQ(file_md5(dir.file("abc")), "900150983CD24FB0D6963F7D28E17F72");
  std::string big;
  for (int i = 0; i < 30000; ++i) big += std::to_string(i * 7919) + ",";
  put(dir.file("big"), big);
  std::string command = "md5sum '" + dir.file("big") + "' > '" + dir.file("sum") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string expected = slurp(dir.file("sum")).substr(0, 32);
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(file_md5(dir.file("big")), expected);
  EXPECT_EQ(file_md5(dir.file("none")), "");
}

TEST(WholeFileTest, WideFormsNameTheSameFiles) {
  TempDir dir;
  std::wstring folder = utf8_to_wstring(dir.file("\xc3\xa9t\xc3\xa9/sub"));
  EXPECT_EQ(ensure_directory_path_w(folder), 0);
  EXPECT_TRUE(is_directory(dir.file("\xc3\xa9t\xc3\xa9/sub")));
  put(dir.file("\xc3\xa9t\xc3\xa9/sub/f"), "1234");
  EXPECT_TRUE(wide_path_exists(folder + L"/f"));
  EXPECT_EQ(file_size_w(folder + L"/f"), 4u);
  EXPECT_FALSE(wide_path_exists(folder + L"/g"));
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

TEST(FileVersionTest, OurExecutableReportsTheBuildVersion) {
  Version version;
  ASSERT_TRUE(get_file_version("/proc/self/exe", version));
  EXPECT_EQ(version.to_string(), "1.0.6.8188");
  TempDir dir;
  ASSERT_EQ(copy_file("/proc/self/exe", dir.file("copy")), 0);
  EXPECT_FALSE(get_file_version(dir.file("copy"), version));  // a copy is another file
  EXPECT_EQ(version.to_string(), "0.0.0.0");
  version.major = 9;
  EXPECT_FALSE(get_file_version("/no/such/file", version));
  EXPECT_EQ(version.to_u64(), 0u);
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
