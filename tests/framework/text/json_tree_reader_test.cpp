#include "framework/text/json_tree_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qx::utils::JsonTreeReader;

TEST(JsonTreeReader, ParseRefusesEmptyTextAndNonJsonKeepingThePreviousDocument) {
  JsonTreeReader reader;
  EXPECT_FALSE(reader.parse(""));
  EXPECT_TRUE(reader.parse("{}"));
  EXPECT_TRUE(reader.parse(R"({"a":{"b":5}})"));
  EXPECT_FALSE(reader.parse("not json"));
  EXPECT_FALSE(reader.parse(R"({"a":)"));
  EXPECT_EQ(reader.get_int("a.b"), 5);
}

TEST(JsonTreeReader, RootGettersConvertTextAndFallBackWithoutThrowing) {
  JsonTreeReader reader;
  ASSERT_TRUE(reader.parse(R"({"a":{"b":5,"one":1,"zero":0,"yes":true,"no":false,"word":"abc","null":null,
      "padded":" 12 ","big":9876543210,"neg":-3,"frac":2.5},"top":"1"})"));
  const struct {
    std::string path;
    bool as_bool;
    int as_int;
    int64_t as_int64;
  } cases[] = {
      {"a.b", false, 5, 5},           {"a.c", false, 0, 0},         {"a.one", true, 1, 1},
      {"a.zero", false, 0, 0},        {"a.yes", true, 0, 0},        {"a.no", false, 0, 0},
      {"a.word", false, 0, 0},        {"a.null", false, 0, 0},      {"a.padded", false, 12, 12},
      {"a.big", false, 0, 9876543210}, {"a.neg", false, -3, -3},    {"a.frac", false, 0, 0},
      {"a", false, 0, 0},             {"top", true, 1, 1},          {"", false, 0, 0},
      {"a..b", false, 0, 0},          {"missing.deeper", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(reader.get_bool(c.path), c.as_bool);
    EXPECT_EQ(reader.get_int(c.path), c.as_int);
    EXPECT_EQ(reader.get_int64(c.path), c.as_int64);
  }
}

TEST(JsonTreeReader, DescendNeedsAChildAndNextStepsThroughEachOnce) {
  JsonTreeReader reader;
  ASSERT_TRUE(reader.parse(R"({"empty":[],"one":[{"iid":"x"}],
      "result":[{"iid":"first","price":12.50,"n":{"deep":"d1"}},{"iid":"second"},{"other":1}],"iid":"top"})"));
  EXPECT_FALSE(reader.descend({}));
  EXPECT_FALSE(reader.descend({"empty"}));
  EXPECT_FALSE(reader.descend({"missing"}));
  EXPECT_TRUE(reader.descend({"one"}));
  EXPECT_FALSE(reader.next());

  ASSERT_TRUE(reader.descend({"result"}));
  std::vector<std::string> ids;
  std::string price;
  std::string deep;
  do {
    ids.push_back(reader.get_string("iid"));
    if (price.empty()) price = reader.get_string("price");
    if (deep.empty()) deep = reader.get_string("n.deep");
  } while (reader.next());
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "second", ""}));
  EXPECT_EQ(price, "12.50");  // numbers stay as the reply spells them
  EXPECT_EQ(deep, "d1");
}

TEST(JsonTreeReader, DescendTakesSegmentsInTurnAndDottedSegments) {
  JsonTreeReader reader;
  ASSERT_TRUE(reader.parse(R"({"data":{"list":{"items":[{"k":"v1"},{"k":"v2"}]}}})"));
  ASSERT_TRUE(reader.descend({"data", "list.items"}));
  EXPECT_EQ(reader.get_string("k"), "v1");
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.get_string("k"), "v2");
  ASSERT_TRUE(reader.descend({"data.list", "items"}));
  EXPECT_EQ(reader.get_string("k"), "v1");
  EXPECT_FALSE(reader.descend({"data", "nothing"}));
}

TEST(JsonTreeReader, GetStringStandingOnNoChildGivesEmptyText) {
  JsonTreeReader fresh;
  EXPECT_EQ(fresh.get_string("iid"), "");
  EXPECT_FALSE(fresh.next());

  JsonTreeReader reader;
  ASSERT_TRUE(reader.parse(R"({"iid":"top","result":[{"iid":"only"}]})"));
  EXPECT_EQ(reader.get_string("iid"), "");  // the top level is not seen
  ASSERT_TRUE(reader.descend({"result"}));
  EXPECT_EQ(reader.get_string("iid"), "only");
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.get_string("iid"), "");
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.get_string("iid"), "");
  EXPECT_FALSE(reader.descend({"missing"}));
  EXPECT_EQ(reader.get_string("iid"), "");
}

TEST(JsonTreeReader, DeeplyNestedRepliesAreRefusedWithoutHarm) {
  JsonTreeReader reader;
  ASSERT_TRUE(reader.parse(R"({"ok":1})"));
  const int depth = 100000;
  EXPECT_FALSE(reader.parse(std::string(depth, '[') + std::string(depth, ']')));
  EXPECT_EQ(reader.get_int("ok"), 1);
  const int allowed = JsonTreeReader::kMaxDepth;
  EXPECT_TRUE(reader.parse(std::string(allowed, '[') + std::string(allowed, ']')));
  // Brackets inside texts are not nesting.
  EXPECT_TRUE(reader.parse(R"({"t":")" + std::string(depth, '[') + R"(\"["})"));
  EXPECT_EQ(reader.get_int("t"), 0);
}

}  // namespace
