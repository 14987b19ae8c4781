#include "framework/files/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/files/file_helpers.h"
#include "framework/text/text_convert.h"
#include "tests/framework/files/file_text.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

using palvo::test::TempDir;

using palvo::test::slurp;
using palvo::test::put;

// src/top.txt, src/sub/inner.txt
void make_two_levels(const TempDir& dir) {
  ASSERT_EQ(ensure_directory_path(dir.file("src/sub")), 0);
  put(dir.file("src/top.txt"), "top-new");
  put(dir.file("src/sub/inner.txt"), "inner-new");
}

TEST(FileOpsTest, CopyOntoItselfOrIntoItselfIsRefused) {
  TempDir dir;
  make_two_levels(dir);
  EXPECT_EQ(copy_directory(dir.file("src"), dir.file("src")), -1);
  EXPECT_EQ(copy_directory(dir.file("src"), dir.file("src/./")), -1);
  EXPECT_EQ(copy_directory(dir.file("src"), dir.file("src/sub/copy")), -1);
  EXPECT_FALSE(path_exists(dir.file("src/sub/copy/top.txt")));
  EXPECT_EQ(slurp(dir.file("src/top.txt")), "top-new");
}

TEST(FileOpsTest, CopyDirectoryRecreatesBothLevels) {
  TempDir dir;
  make_two_levels(dir);
  std::set<std::string> seen;
  EXPECT_EQ(walk_directory(dir.file("src"), dir.file("walked"),
                           [&seen](const std::string& from, const std::string& to) {
                             seen.insert(from + " > " + to);
                             return 0;
                           }),
            0);
  EXPECT_EQ(seen, (std::set<std::string>{dir.file("src/top.txt") + " > " + dir.file("walked/top.txt"),
                                         dir.file("src/sub/inner.txt") + " > " + dir.file("walked/sub/inner.txt")}));
  EXPECT_EQ(walk_directory(dir.file("src"), dir.file("walked"), [](const std::string&, const std::string& to) {
              return file_name_of(to) == "top.txt" ? -7 : 0;
            }),
            -7);

  EXPECT_EQ(copy_directory(dir.file("src"), dir.file("dst")), 0);
  EXPECT_EQ(slurp(dir.file("dst/top.txt")), "top-new");
  EXPECT_EQ(slurp(dir.file("dst/sub/inner.txt")), "inner-new");
}

TEST(FileOpsTest, CopyWithPrefixKeepsExistingFiles) {
  TempDir dir;
  make_two_levels(dir);
  ASSERT_EQ(ensure_directory_path(dir.file("dst/sub")), 0);
  put(dir.file("dst/sub/inner.txt"), "inner-old");
  EXPECT_EQ(copy_directory_with_prefix(dir.file("src"), dir.file("dst"), "copy_"), 0);
  EXPECT_EQ(slurp(dir.file("dst/sub/inner.txt")), "inner-old");
  EXPECT_EQ(slurp(dir.file("dst/sub/copy_inner.txt")), "inner-new");
  EXPECT_EQ(slurp(dir.file("dst/top.txt")), "top-new");
  EXPECT_FALSE(path_exists(dir.file("dst/copy_top.txt")));
}

TEST(FileOpsTest, CopyWithBackupNeverOverwritesAnEarlierBackup) {
  TempDir dir;
  make_two_levels(dir);
  put(dir.file("src/sub/top.txt"), "sub-top-new");  // same name on both levels
  ASSERT_EQ(ensure_directory_path(dir.file("dst/sub")), 0);
  put(dir.file("dst/top.txt"), "top-old");
  put(dir.file("dst/sub/top.txt"), "sub-top-old");

  EXPECT_EQ(copy_directory_with_backup(dir.file("src"), dir.file("dst"), dir.file("backup")), 0);
  EXPECT_EQ(slurp(dir.file("dst/top.txt")), "top-new");
  EXPECT_EQ(slurp(dir.file("dst/sub/top.txt")), "sub-top-new");
  EXPECT_EQ(slurp(dir.file("dst/sub/inner.txt")), "inner-new");
  std::multiset<std::string> backups{slurp(dir.file("backup/top.txt")), slurp(dir.file("backup/top.txt.1"))};
  EXPECT_EQ(backups, (std::multiset<std::string>{"top-old", "sub-top-old"}));
  EXPECT_EQ(slurp(dir.file("src/top.txt")), "top-new");

  // An unmakeable backup folder stops the folder with -1 and leaves the old file.
  put(dir.file("blocker"), "file");
  EXPECT_EQ(copy_directory_with_backup(dir.file("src"), dir.file("dst"), dir.file("blocker/b")), -1);
  EXPECT_EQ(slurp(dir.file("dst/top.txt")), "top-new");
}

TEST(FileOpsTest, LinksAreNeverFollowed) {
  TempDir dir, outside;
  make_two_levels(dir);
  put(outside.file("keep.txt"), "outside");
  ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("src/out").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("src").c_str(), dir.file("src/sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink(outside.file("keep.txt").c_str(), dir.file("src/keep-link").c_str()), 0);

  EXPECT_EQ(copy_directory(dir.file("src"), dir.file("dst")), 0);
  EXPECT_TRUE(path_exists(dir.file("dst/sub/inner.txt")));
  EXPECT_FALSE(path_exists(dir.file("dst/out")));
  EXPECT_FALSE(path_exists(dir.file("dst/sub/loop")));

  EXPECT_EQ(directory_size(utf8_to_wstring(dir.file("src"))),
            // the links count with their own size, the length of the text they hold
            std::string("top-new").size() + outside.path().size() + outside.file("keep.txt").size());

  EXPECT_TRUE(remove_directory(dir.file("src")));
  EXPECT_FALSE(path_exists(dir.file("src")));
  EXPECT_EQ(slurp(outside.file("keep.txt")), "outside");
}

TEST(FileOpsTest, DirectorySizeIsSixtyFourBitAndSkipsDotNames) {
  TempDir dir;
  std::wstring wide = utf8_to_wstring(dir.path());
  put(dir.file("a"), "12345");
  put(dir.file(".hidden"), "123");
  put(dir.file("big"), "");
  ASSERT_TRUE(resize_file(dir.file("big"), 5000000000ull));
  ASSERT_EQ(ensure_directory_path(dir.file("sub")), 0);
  put(dir.file("sub/deep"), "not counted");
  EXPECT_EQ(directory_size(wide), 5000000005ull);
  EXPECT_EQ(directory_size(wide + L"/a"), 0u);
  EXPECT_EQ(directory_size(L"/no/such/folder"), 0u);
}

TEST(FileOpsTest, DeleteDirectoryFilesStaysInsideTheFolder) {
  TempDir dir;
  ASSERT_EQ(ensure_directory_path(dir.file("cache/full")), 0);
  ASSERT_EQ(ensure_directory_path(dir.file("cache/empty")), 0);
  ASSERT_EQ(ensure_directory_path(dir.file("cachex")), 0);
  put(dir.file("cache/cache_0.dat"), "x");
  put(dir.file("cache/.keep"), "x");
  put(dir.file("cache/full/x"), "x");
  // A sibling whose name extends the folder's: a join without separator would hit it.
  put(dir.file("cachecache_0.dat"), "canary");
  put(dir.file("cachex/y"), "canary");

  delete_directory_files(utf8_to_wstring(dir.file("cache")));
  EXPECT_FALSE(path_exists(dir.file("cache/cache_0.dat")));
  EXPECT_FALSE(path_exists(dir.file("cache/empty")));
  EXPECT_TRUE(path_exists(dir.file("cache/.keep")));
  EXPECT_TRUE(path_exists(dir.file("cache/full/x")));
  EXPECT_EQ(slurp(dir.file("cachecache_0.dat")), "canary");
  EXPECT_EQ(slurp(dir.file("cachex/y")), "canary");
}

TEST(FileFindTest, HandsOutEveryMatchingFileOnce) {
  TempDir dir;
  for (const char* name : {"r1.rpt", "r2.rpt", "r3.rpt", "other.txt"}) put(dir.file(name), name);
  ASSERT_EQ(ensure_directory_path(dir.file("dir.rpt")), 0);

  FileFind find;
  FileFind::Entry entry {};
  EXPECT_FALSE(find.next(&entry));
  ASSERT_TRUE(find.find(dir.file("*.rpt").c_str(), &entry));
  std::set<std::string> names{entry.path};
  EXPECT_EQ(entry.name, entry.path);
  EXPECT_TRUE(find.next(&entry));
  names.insert(entry.name);
  EXPECT_TRUE(find.next(nullptr));
  EXPECT_FALSE(find.next(&entry));
  ASSERT_TRUE(find.find(dir.file("*.rpt").c_str(), nullptr));
  while (find.next(&entry)) names.insert(entry.path);
  EXPECT_EQ(names, (std::set<std::string>{"r1.rpt", "r2.rpt", "r3.rpt"}));

  int all = 0;
  for (bool more = find.find(dir.file("*.*").c_str(), &entry); more; more = find.next(&entry)) ++all;
  EXPECT_EQ(all, 4);

  EXPECT_FALSE(find.find(dir.file("dir.*").c_str(), &entry));  // only a folder matches
  EXPECT_FALSE(find.next(&entry));
  find.find(dir.file("*.rpt").c_str(), nullptr);
  find.reset();
  EXPECT_FALSE(find.next(&entry));
}

}  // namespace
}  // namespace qx::utils
