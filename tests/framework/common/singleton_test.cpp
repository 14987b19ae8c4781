#include "framework/common/singleton.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qx::common {
namespace {

struct Counted {
  static std::atomic<int> built;
  static std::atomic<int> destroyed;
  Counted() { ++built; }
  virtual ~Counted() { ++destroyed; }
};
std::atomic<int> Counted::built{0};
std::atomic<int> Counted::destroyed{0};

struct Lazy {};
struct Raced {
  Raced() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

TEST(Singleton, GetIsNullUntilFirstInstance) {
  EXPECT_EQ(Singleton<Lazy>::get(), nullptr);
  Lazy* first = Singleton<Lazy>::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Singleton<Lazy>::get(), first);
  EXPECT_EQ(Singleton<Lazy>::instance(), first);
}

TEST(Singleton, EmptiedHolderGetsTheSameStaticBack) {
  Lazy* first = Singleton<Lazy>::instance();
  Singleton<Lazy>::set_instance(nullptr, false);
  EXPECT_EQ(Singleton<Lazy>::get(), nullptr);
  EXPECT_EQ(Singleton<Lazy>::instance(), first);
  Singleton<Lazy>::release();
  EXPECT_EQ(Singleton<Lazy>::instance(), first);
}

TEST(Singleton, OwnedObjectIsDeletedOnceWhenReplaced) {
  const int destroyed_before = Counted::destroyed.load();
  auto* owned = new Counted;
  Singleton<Counted>::set_instance(owned, true);
  EXPECT_EQ(Singleton<Counted>::get(), owned);
  Counted other;
  Singleton<Counted>::set_instance(&other, false);
  EXPECT_EQ(Counted::destroyed.load(), destroyed_before + 1);
  Singleton<Counted>::release();
  EXPECT_EQ(Counted::destroyed.load(), destroyed_before + 1) << "release deletes nothing it does not own";
  EXPECT_EQ(Singleton<Counted>::get(), nullptr);
}

TEST(Singleton, RacingFirstCallsBuildOneObject) {
  std::vector<std::thread> threads;
  std::vector<Raced*> seen(16, nullptr);
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = Singleton<Raced>::instance(); });
  for (auto& t : threads) t.join();
  std::set<Raced*> distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_NE(*distinct.begin(), nullptr);
}

}  // namespace
}  // namespace qx::common
