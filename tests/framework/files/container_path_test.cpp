#include "framework/files/container_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/files/file_ops.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "platform/volumes.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

using qx::common::Log_Manager;
using qx::platform::Volume;

constexpr uint64_t MiB = 1ull << 20;
constexpr uint64_t GiB = 1ull << 30;

class FakeVolumes : public qx::platform::VolumeProvider {
 public:
  explicit FakeVolumes(std::vector<Volume> list) : list_(std::move(list)) {}
  std::vector<Volume> volumes() const override { return list_; }

 private:
  std::vector<Volume> list_;
};

Volume fixed(const std::string& root, uint64_t available) { return {root, true, true, available}; }
Volume loose(const std::string& root, uint64_t available) { return {root, false, true, available}; }

// Installs fake volumes and captures the log's lines with their level tag.
class ContainerPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests put the container folder beside the test program, which every test of this
    // suite sees: the suite's test processes take turns through a lock file there.
    const std::string program = get_module_directory();
    turn_ = ::open((folder_of(program.substr(0, program.size() - 1)) + ".container-tests.lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (turn_ >= 0) ::flock(turn_, LOCK_EX);
    Log_Manager::instance()->configure(Log_Manager::DEBUGER, Log_Manager::PREFIX_LEVEL,
                                       Log_Manager::LM_DEBUG | Log_Manager::LM_ERROR);
    capture_ = std::make_unique<palvo::test::TraceCapture>();
  }
  void TearDown() override {
    qx::platform::set_volume_provider(nullptr);
    Log_Manager::instance()->configure(0, 0, 0);
    if (turn_ >= 0) ::close(turn_);
  }
  int turn_ = -1;
  void use(std::vector<Volume> volumes) {
    qx::platform::set_volume_provider(std::make_shared<FakeVolumes>(std::move(volumes)));
  }
  // Each line with its line end, as logged.
  std::vector<std::string> lines() const {
    std::vector<std::string> out = capture_->lines();
    for (std::string& line : out) line += "\n";
    return out;
  }
  void restart_capture() {
    capture_.reset();  // one capture at a time
    capture_ = std::make_unique<palvo::test::TraceCapture>();
  }

  palvo::test::TempDir dir_;
  std::string home_ = std::getenv("HOME");
  std::string documents_ = home_ + "/Documents/Palvo Files";
  std::unique_ptr<palvo::test::TraceCapture> capture_;
};

std::string disk_line(const std::string& root, uint64_t mb) {
  return "[erro] utils::select_container_path: [disk = " + root + " free size = " + std::to_string(mb) + " MB].\n";
}
std::string result_line(const std::string& path, uint64_t mb) {
  return "[debg] utils::select_container_path: [PATH = " + path + " size = " + std::to_string(mb) + " MB].\n";
}
std::string system_line(const std::string& path) {
  return "[debg] utils::select_container_path: system selected, use get_user_data_path [PATH = " + path + "].\n";
}
std::string disk_root_line(const std::string& path) {
  return "[debg] utils::select_container_path: disk root [PATH = " + path + "].\n";
}

TEST_F(ContainerPathTest, SelectionDecisionTable) {
  const std::string d = dir_.file("D/"), e = dir_.file("E/");
  ASSERT_EQ(ensure_directory_path(d), 0);
  ASSERT_EQ(ensure_directory_path(e), 0);
  const uint64_t required = 2 * GiB, reserve = 10 * GiB;
  struct Case {
    const char* name;
    std::vector<Volume> volumes;
    std::string path;
    uint64_t granted;
    std::vector<std::string> trace;
  } cases[] = {
      {"system drive only, below the reserve",
       {fixed("/", 5 * GiB)},
       documents_,
       required,
       {disk_line("/", 5120), system_line(documents_), result_line(documents_, 2048)}},
      {"equal drives: the earlier one",
       {fixed("/", 1 * GiB), fixed(d, 50 * GiB), fixed(e, 50 * GiB)},
       d + "Palvo Files",
       required,
       {disk_line("/", 1024), disk_line(d, 51200), disk_line(e, 51200), disk_root_line(d + "Palvo Files"),
        result_line(d + "Palvo Files", 2048)}},
      {"all below 384 MiB: home on the system drive",
       {fixed("/", 300 * MiB), fixed(d, 300 * MiB)},
       documents_,
       128 * MiB,
       {disk_line("/", 300), disk_line(d, 300),
        "[debg] utils::select_container_path: no drive matched,select working directory as default[PATH = " + home_ +
            "].\n",
        system_line(documents_), result_line(documents_, 128)}},
      {"removable and network volumes are ignored",
       {fixed("/", 1 * GiB), loose(d, 900 * GiB), loose(e, 900 * GiB)},
       documents_,
       512 * MiB,
       {disk_line("/", 1024), system_line(documents_), result_line(documents_, 512)}},
  };
  use({fixed("/", GiB), fixed(d, GiB)});
  EXPECT_TRUE(is_on_system_drive(get_system_directory() + "/sh"));
  EXPECT_TRUE(is_on_system_drive("/var"));
  EXPECT_FALSE(is_on_system_drive(d + "x"));
  EXPECT_FALSE(is_on_system_drive("relative"));
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart_capture();
    use(c.volumes);
    std::string path;
    EXPECT_EQ(select_container_path(required, path, reserve), c.granted);
    EXPECT_EQ(path, c.path);
    EXPECT_TRUE(is_directory(path));
    EXPECT_EQ(lines(), c.trace);
  }
}

TEST_F(ContainerPathTest, ProgramOnTheBestDriveGetsTheFolderBesideIt) {
  // A volume mounted above the program's folder: the folder goes beside the program's folder.
  std::string program = get_module_directory();  // .../tests/framework/files/
  std::string holder = folder_of(program.substr(0, program.size() - 1));           // .../tests/framework/
  std::string root = folder_of(holder.substr(0, holder.size() - 1));               // .../tests/
  std::string expected = holder + "Palvo Files";
  ASSERT_FALSE(path_exists(expected));
  use({fixed("/", 1 * GiB), fixed(root, 80 * GiB)});
  std::string path;
  EXPECT_EQ(select_container_path(2 * GiB, path, 10 * GiB), 2 * GiB);
  EXPECT_EQ(path, expected);
  EXPECT_TRUE(is_directory(expected));
  remove_directory(expected);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         disk_line("/", 1024), disk_line(root, 81920),
                         "[debg] utils::select_container_path: working directory [PATH = " + expected + "].\n",
                         result_line(expected, 2048)}));
}

TEST_F(ContainerPathTest, UnmakeableFolderFallsBackToDocumentsThenToZero) {
  std::ofstream(dir_.file("blocker")) << "a file";
  std::string root = dir_.file("blocker/X/");
  use({fixed("/", 1 * GiB), fixed(root, 80 * GiB)});
  std::string path;
  EXPECT_EQ(select_container_path(2 * GiB, path, 10 * GiB), 2 * GiB);
  EXPECT_EQ(path, documents_);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         disk_line("/", 1024), disk_line(root, 81920), disk_root_line(root + "Palvo Files"),
                         "[debg] utils::select_container_path: get user data path[PATH = " + documents_ + "].\n",
                         result_line(documents_, 2048)}));

  // Not even the documents-side folder can be made.
  remove_directory(home_ + "/Documents");
  std::ofstream(home_ + "/Documents") << "a file";
  restart_capture();
  EXPECT_EQ(select_container_path(2 * GiB, path, 10 * GiB), 0u);
  EXPECT_EQ(path, documents_);
  EXPECT_EQ(lines().at(4), "[erro] utils::select_container_path: ensure_directory_path failed,[PATH = " + documents_ +
                               " size = 0 MB].\n");
  EXPECT_EQ(lines().at(5), result_line(documents_, 0));
}

TEST_F(ContainerPathTest, SearchFindsOnlyExistingContainerFolders) {
  const std::string d = dir_.file("D/"), u = dir_.file("U/");
  ASSERT_EQ(ensure_directory_path(d), 0);
  ASSERT_EQ(ensure_directory_path(u + "Palvo Files"), 0);
  use({fixed("/", 1 * GiB), loose(u, 90 * GiB), fixed(d, 10 * GiB)});
  std::string path = "unset";
  EXPECT_EQ(search_container_path(2 * GiB, path), 0u);
  EXPECT_EQ(path, "");
  std::ofstream(d + "Palvo Files") << "a file, not a folder";
  EXPECT_EQ(search_container_path(2 * GiB, path), 0u);
  EXPECT_EQ(lines().back(),
            "[debg] utils::search_container_path: find_default_container_path: find default PATH failure\n");

  ::unlink((d + "Palvo Files").c_str());
  ASSERT_EQ(ensure_directory_path(d + "Palvo Files"), 0);
  EXPECT_EQ(search_container_path(2 * GiB, path), 2 * GiB);
  EXPECT_EQ(path, d + "Palvo Files");
  EXPECT_EQ(lines().back(), "[erro] utils::search_container_path: from disk root: [PATH = " + d + "Palvo Files].\n");

  // The disk cache in the documents-side folder wins over a volume root.
  ASSERT_EQ(ensure_directory_path(documents_ + "/palvodisk"), 0);
  std::ofstream(documents_ + "/palvodisk/cache_0.dat") << "x";
  EXPECT_EQ(search_container_path(2 * GiB, path), 2 * GiB);
  EXPECT_EQ(path, documents_);
  EXPECT_EQ(lines().back(), "[erro] utils::search_container_path: from user data path: [PATH = " + documents_ + "].\n");

  // Beside the program's folder wins over everything.
  std::string program = get_module_directory();
  std::string beside = folder_of(program.substr(0, program.size() - 1)) + "Palvo Files";
  ASSERT_EQ(ensure_directory_path(beside), 0);
  EXPECT_EQ(search_container_path(2 * GiB, path), 2 * GiB);
  remove_directory(beside);
  EXPECT_EQ(path, beside);
  EXPECT_EQ(lines().back(), "[debg] utils::search_container_path: from working directory [PATH = " + beside + "].\n");
}

TEST_F(ContainerPathTest, NextCacheFileNameSkipsTakenNames) {
  std::ofstream(dir_.file("cache_0.dat")) << "0";
  std::ofstream(dir_.file("cache_1.dat")) << "1";
  EXPECT_EQ(next_cache_file_name(dir_.path()), dir_.file("cache_2.dat"));
  for (int n = 2; n < 3000; ++n) std::ofstream(dir_.file("cache_" + std::to_string(n) + ".dat"));
  EXPECT_EQ(next_cache_file_name(dir_.path()), "") << "every name is taken";
}

TEST_F(ContainerPathTest, MigrationMovesCacheFilesAndRecordsTheFolder) {
  const std::string old_root = dir_.file("old"), new_root = dir_.file("new");
  ASSERT_EQ(ensure_directory_path(old_root + "/palvodisk"), 0);
  for (const char* name : {"cache_0.dat", "x.dat.bak", "readme.txt"}) std::ofstream(old_root + "/palvodisk/" + name) << name;
  ASSERT_EQ(ensure_directory_path(new_root + "/palvodisk"), 0);
  std::ofstream(new_root + "/palvodisk/cache_0.dat") << "already there";
  use({fixed("/", 10 * GiB)});
  RegEdit(HKEY_CURRENT_USER, L"Software\\Palvo\\ZebVov", true).write_string(L"CachePath", L"before");

  EXPECT_EQ(migrate_disk_cache(old_root, new_root + "/palvodisk"), 0);
  EXPECT_TRUE(path_exists(old_root + "/palvodisk/readme.txt"));
  EXPECT_FALSE(path_exists(old_root + "/palvodisk/cache_0.dat"));
  EXPECT_FALSE(path_exists(old_root + "/palvodisk/x.dat.bak"));
  std::vector<std::string> moved;
  for (int n = 0; n < 3; ++n) {
    std::ifstream in(new_root + "/palvodisk/cache_" + std::to_string(n) + ".dat");
    std::string text;
    std::getline(in, text);
    moved.push_back(text);
  }
  EXPECT_EQ(moved[0], "already there");
  EXPECT_TRUE((moved[1] == "cache_0.dat" && moved[2] == "x.dat.bak") ||
              (moved[1] == "x.dat.bak" && moved[2] == "cache_0.dat"));
  ReadRegEdit key(HKEY_CURRENT_USER, L"Software\\Palvo\\ZebVov");
  EXPECT_EQ(key.get_string(L"CachePath"), utf8_to_wstring(new_root));

  // On another volume the old files are dropped, not copied.
  std::ofstream(old_root + "/palvodisk/cache_9.dat") << "9";
  use({fixed("/", 10 * GiB), fixed(dir_.file("old/"), 10 * GiB)});
  EXPECT_EQ(migrate_disk_cache(old_root, dir_.file("third")), 0);
  EXPECT_FALSE(path_exists(old_root + "/palvodisk/cache_9.dat"));
  EXPECT_FALSE(path_exists(dir_.file("third/palvodisk/cache_0.dat")));
  EXPECT_TRUE(is_directory(dir_.file("third/palvodisk")));
  EXPECT_EQ(key.get_string(L"CachePath"), utf8_to_wstring(dir_.file("third")));

  // The same folder twice: nothing moves.
  EXPECT_EQ(migrate_disk_cache(new_root, new_root), 0);
  EXPECT_TRUE(path_exists(new_root + "/palvodisk/cache_2.dat"));
}

}  // namespace
}  // namespace qx::utils
