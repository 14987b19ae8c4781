#include "framework/text/command_line.h"

#include <string>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

TEST(CommandLineTest, ArgListSplitsOnBlanksTabsAndLineEnds) {
  ArgList list("  a \t b\r\n");
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.argv[0], "a");
  EXPECT_STREQ(list.argv[1], "b");
  EXPECT_EQ(list.argv[2], nullptr);
  EXPECT_TRUE(list.owned);
  EXPECT_EQ(list.parse("\"quoted text\" x"), 3);  // no quoting
  EXPECT_STREQ(list.argv[1], "text\"");
  EXPECT_EQ(list.parse(nullptr), 0);
  EXPECT_EQ(list.parse(" \t "), 0);
  EXPECT_EQ(list.argv, nullptr);
}

TEST(CommandLineTest, JoinExtractTrim) {
  char a[] = "a", b[] = "b";
  char* argv[] = {a, b};
  EXPECT_EQ(join_args(2, argv), "a b ");
  EXPECT_EQ(join_args(0, argv), "");

  EXPECT_EQ(extract_between("x <v>  value  </v> y", "<v>", "</v>"), "value");
  EXPECT_EQ(extract_between("x <v> to the end ", "<v>", "</v>"), "to the end");
  EXPECT_EQ(extract_between("<v>   </v>", "<v>", "</v>"), "   ");
  EXPECT_EQ(extract_between("nothing", "<v>", "</v>"), "");

  EXPECT_EQ(trim_char("xxaxx", 'x'), "a");
  EXPECT_EQ(trim_char("xxx", 'x'), "");
  EXPECT_EQ(trim_char("", 'x'), "");
  EXPECT_EQ(trim_char("axa", 'x'), "axa");
}

TEST(CommandLineTest, FindOptionValue) {
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"korvel --boot-origin = toolbar --other", "toolbar"},
      {"--boot-origin=desktop", "desktop"},
      {"korvel --boot-origin", ""},
      {"korvel --boot-origin  --x", ""},
  };
  for (const auto& c : cases) {
    std::string out = "unset";
    EXPECT_TRUE(find_option_value(c.text, "--boot-origin", "--", out)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
  std::string out = "kept";
  EXPECT_FALSE(find_option_value("korvel --other=1", "--boot-origin", "--", out));
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace qx::utils
