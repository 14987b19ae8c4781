#include "platform/volumes.h"

#include <sys/statvfs.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qx::platform {
namespace {

TEST(VolumesTest, MountInfoListsTheRootAsAFixedVolumeWithItsSpace) {
  std::vector<Volume> volumes = MountInfoVolumes().volumes();
  const Volume* root = volume_of(volumes, "/");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->root, "/");
  EXPECT_TRUE(root->fixed);
  ASSERT_TRUE(root->space_known);
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs("/", &vfs), 0);
  EXPECT_LE(root->available, static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize);
  for (const Volume& v : volumes) {
    EXPECT_EQ(v.root.back(), '/') << v.root;
    if (v.root == "/proc/" || v.root == "/sys/") {
      EXPECT_FALSE(v.fixed) << v.root;
    }
  }
  const Volume* proc = volume_of(volumes, "/proc/self");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc->root, "/proc/");
}

TEST(VolumesTest, VolumeOfTakesTheLongestRootAndNeedsAnAbsolutePath) {
  std::vector<Volume> volumes{{"/", true, true, 1}, {"/data/", true, true, 2}, {"/data/more/", false, true, 3},
                              {"/data/", true, true, 4}};
  EXPECT_EQ(volume_of(volumes, "/data/more/x")->available, 3u);
  EXPECT_EQ(volume_of(volumes, "/data/more")->available, 3u);
  EXPECT_EQ(volume_of(volumes, "/data/x")->available, 4u);  // the later mount hides the earlier
  EXPECT_EQ(volume_of(volumes, "/datax")->available, 1u);
  EXPECT_EQ(volume_of(volumes, "relative/path"), nullptr);
  EXPECT_EQ(volume_of(volumes, ""), nullptr);
  EXPECT_EQ(volume_of({}, "/x"), nullptr);
}

TEST(VolumesTest, MountFieldEscapesAreDecoded) {
  EXPECT_EQ(unescape_mount_field("/media/My\\040Disk"), "/media/My Disk");
  EXPECT_EQ(unescape_mount_field("/a\\011b\\134c"), "/a\tb\\c");
  EXPECT_EQ(unescape_mount_field("/odd\\04"), "/odd\\04");
}

TEST(VolumesTest, InstalledProviderIsUsedUntilReset) {
  class Fake : public VolumeProvider {
   public:
    std::vector<Volume> volumes() const override { return {{"/fake/", true, true, 42}}; }
  };
  set_volume_provider(std::make_shared<Fake>());
  ASSERT_EQ(volume_provider()->volumes().size(), 1u);
  EXPECT_EQ(volume_provider()->volumes()[0].available, 42u);
  set_volume_provider(nullptr);
  EXPECT_NE(volume_of(volume_provider()->volumes(), "/"), nullptr);
}

}  // namespace
}  // namespace qx::platform
