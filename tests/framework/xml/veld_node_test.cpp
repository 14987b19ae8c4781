#include "framework/xml/veld_node.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/xml/veld_writer.h"

namespace Veld {
namespace {

// What `node.write(stream, level)` puts on a real C stream, and its result.
std::string written(const XML_Node_Base& node, int level, int* result = nullptr) {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  const int n = node.write(stream, level);
  std::fclose(stream);
  std::string out(text, size);
  std::free(text);
  if (result) *result = n;
  return out;
}

// <a x='1'><b>t</b><c/></a>
std::unique_ptr<XML_Node> small_tree() {
  const char* attributes[] = {"x", "1", nullptr};
  auto a = std::make_unique<XML_Node>("a", attributes);
  a->add_text_element("b", "t", false);
  a->add_element("c");
  return a;
}

// A chain of `depth` nested elements, built without the parser and so without its limit.
std::unique_ptr<XML_Node> chain(int depth) {
  auto top = std::make_unique<XML_Node>("n");
  XML_Node* at = top.get();
  for (int i = 1; i < depth; ++i) {
    at->add_text(" ", 1, false);
    at = at->add_element("n");
  }
  at->add_text("end", 3, false);
  return top;
}

TEST(VeldNode, AttributesKeepNameOrderAndTheFirstOfTwins) {
  const char* attributes[] = {"b", "2", "a", "1", "b", "3", nullptr};
  XML_Node e("e", attributes);
  EXPECT_EQ(e.to_string(), "<e a='1' b='2'/>\n");
  EXPECT_EQ(e.to_string_dq(), "<e a=\"1\" b=\"2\"/>\n");

  e.set_attribute("b", "x<y");
  e.set_attribute_int("n", -7);
  std::string value;
  EXPECT_TRUE(e.get_attribute("n", value));
  EXPECT_EQ(value, "-7");
  EXPECT_FALSE(e.get_attribute("missing", value));
  EXPECT_EQ(e.get_attribute("missing"), "");
  EXPECT_TRUE(e.has_attribute_value("b", "x<y"));
  EXPECT_FALSE(e.has_attribute_value("b", "x"));
  EXPECT_EQ(e.remove_attribute("a"), 1);
  EXPECT_EQ(e.remove_attribute("a"), 0);
  EXPECT_EQ(e.to_string(), "<e b='x&lt;y' n='-7'/>\n");
}

TEST(VeldNode, SerialisationGoldens) {
  auto a = small_tree();
  a->add_text("1 & 2", 5, false);
  EXPECT_EQ(a->to_string(), "<a x='1'><b>t</b>\n<c/>\n1 &amp; 2</a>\n");
  EXPECT_EQ(a->to_string_dq(), "<a x=\"1\"><b>t</b>\n<c/>\n1 &amp; 2</a>\n");

  XML_CDATA text(" a<b ", 5, false);
  EXPECT_EQ(text.to_string(), " a&lt;b ");
}

TEST(VeldNode, WriteIndentsElementChildrenAndCountsOnlyItsOwnPieces) {
  auto a = small_tree();
  int n = 0;
  EXPECT_EQ(written(*a, 0, &n), "<a x='1'>\n  <b>t</b>\n  <c/>\n</a>\n");
  EXPECT_EQ(n, 15) << "\"<a x='1'>\", the line feed before <b> and \"</a>\\n\"";

  EXPECT_EQ(written(*a, 1, &n), "  <a x='1'>\n    <b>t</b>\n    <c/>\n  </a>\n");
  EXPECT_EQ(n, 19);

  // Text before the first element child stays on the start tag's line; trimmed texts only.
  XML_Node mixed("m");
  mixed.add_text("  lead \n", 8, false);
  mixed.add_element("k");
  mixed.add_text("\t\t", 2, false);
  EXPECT_EQ(written(mixed, 0), "<m>lead\n  <k/>\n</m>\n");

  XML_CDATA text("  x&y \r\n", 8, false);
  EXPECT_EQ(written(text, 3, &n), "x&amp;y");
  EXPECT_EQ(n, 7);
  XML_CDATA blank(" \t ", 3, false);
  EXPECT_EQ(written(blank, 0, &n), "");
  EXPECT_EQ(n, 0);

  EXPECT_EQ(a->write(nullptr, 0), 0);
  EXPECT_EQ(write_node(a.get(), nullptr), -1);
  EXPECT_EQ(write_node(nullptr, stdout), -1);
}

TEST(VeldNode, TextChildrenMergeAndAreReadAndSet) {
  XML_Node e("e");
  EXPECT_EQ(e.set_text("x", 1, false), -1) << "no text child is made";
  XML_CDATA* first = e.add_text("a&amp;", 6, true);
  EXPECT_EQ(e.add_text("b", 1, false), first) << "adjacent texts merge";
  EXPECT_EQ(e.get_text(), "a&b");
  e.add_element("k");
  XML_CDATA* second = e.add_text("c", 1, false);
  EXPECT_NE(second, first);
  EXPECT_EQ(e.set_text("&lt;z", 5, true), 0);
  EXPECT_EQ(first->text(), "<z");
  EXPECT_EQ(second->text(), "c");

  XML_Node reply("reply");
  reply.add_text_element("report", " 1 ", false);
  reply.add_int_element("type", 42);
  EXPECT_EQ(reply.get_child_text("report"), " 1 ") << "blanks are kept";
  EXPECT_EQ(reply.get_child_text("type"), "42");
  EXPECT_EQ(reply.get_child_text("none"), "");
  EXPECT_EQ(reply.set_child_text("type", "a&amp;"), 0);
  EXPECT_EQ(reply.get_child_text("type"), "a&amp;") << "set_child_text does not decode";
  EXPECT_EQ(reply.set_child_text("none", "x"), -1);
}

TEST(VeldNode, ChildrenInsertFindDetachAndDelete) {
  XML_Node parent("p");
  XML_Node* a = parent.add_element("a");
  XML_Node* c = parent.add_element("c");
  auto* b = new XML_Node("b");
  EXPECT_EQ(parent.insert_before(c, b), 0);
  auto* d = new XML_Node("d");
  EXPECT_EQ(parent.insert_after(c, d), 0);
  auto* z = new XML_Node("a");
  EXPECT_EQ(parent.insert_after(a, z), 0);
  XML_Node stranger("s");
  EXPECT_EQ(parent.insert_before(&stranger, &stranger), -1);
  EXPECT_EQ(parent.to_string(), "<p><a/>\n<a/>\n<b/>\n<c/>\n<d/>\n</p>\n");

  auto second_a = parent.find(std::next(parent.find(parent.children().begin(), "a", kElement)), "a", kElement);
  ASSERT_NE(second_a, parent.children().end());
  EXPECT_EQ(*second_a, z);
  EXPECT_EQ(parent.find(parent.children().begin(), "a", kText), parent.children().end());
  const XML_Node& read_only = parent;
  EXPECT_EQ(*read_only.find(read_only.children().cbegin(), "d", kElement), d);
  EXPECT_EQ(parent.find_child("c"), c);
  EXPECT_EQ(parent.find_child("none"), nullptr);

  // The three detach forms; the end position is refused by both positional forms.
  EXPECT_EQ(parent.detach_child(parent.children().end()), nullptr);
  EXPECT_FALSE(parent.detach_child(parent.children().cend()));
  std::unique_ptr<XML_Node_Base> first(parent.detach_child(parent.children().begin()));
  EXPECT_EQ(first.get(), a);
  EXPECT_TRUE(parent.detach_child(parent.children().cbegin()));
  std::unique_ptr<XML_Node_Base> detached_z(z);
  EXPECT_TRUE(parent.detach_child(static_cast<XML_Node_Base*>(d)));
  std::unique_ptr<XML_Node_Base> detached_d(d);
  EXPECT_FALSE(parent.detach_child(static_cast<XML_Node_Base*>(d)));
  EXPECT_EQ(parent.to_string(), "<p><b/>\n<c/>\n</p>\n");

  parent.add_text("t", 1, false);
  EXPECT_FALSE(parent.delete_child("t")) << "only element children are deleted by name";
  EXPECT_TRUE(parent.delete_child("c"));
  EXPECT_FALSE(parent.delete_child("c"));
  EXPECT_EQ(parent.to_string(), "<p><b/>\nt</p>\n");
  parent.clear_children();
  EXPECT_TRUE(parent.children().empty());
  EXPECT_EQ(parent.to_string(), "<p/>\n");
}

TEST(VeldNode, CloneIsDeepAndIndependent) {
  auto a = small_tree();
  a->find_child("b")->set_attribute("k", "v");
  std::unique_ptr<XML_Node> copy(XML_Node::clone(*a));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->to_string(), a->to_string());
  a->find_child("b")->set_text("changed", 7, false);
  a->remove_attribute("x");
  EXPECT_EQ(copy->get_child_text("b"), "t");
  EXPECT_EQ(copy->get_attribute("x"), "1");
  EXPECT_NE(copy->find_child("b"), a->find_child("b"));

  std::unique_ptr<XML_Node> made(XML_Node::create("m"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->type(), kElement);
  delete_node(made.release());
  delete_node(nullptr);
}

TEST(VeldNode, TrimWhitespaceSkipsLoneChildren) {
  XML_Node lone("e");
  lone.add_text(" 1 ", 3, false);
  lone.trim_whitespace();
  EXPECT_EQ(lone.get_text(), " 1 ");

  XML_Node top("top");
  top.add_text("\n  ", 3, false);
  XML_Node* inner = top.add_element("inner");
  inner->add_text(" x ", 3, false);
  inner->add_element("k")->add_text(" keep ", 6, false);
  inner->add_text("\t", 1, false);
  top.add_text(" tail\n", 6, false);
  top.trim_whitespace();
  EXPECT_EQ(top.to_string(), "<top><inner>x<k> keep </k>\n</inner>\ntail</top>\n");
}

TEST(VeldNode, DeepTreesNeedNoDeepCallStack) {
  // Far deeper than any call stack would bear if a walk recursed once per level.
  constexpr int kDepth = 100000;
  auto deep = chain(kDepth);
  std::unique_ptr<XML_Node> copy(XML_Node::clone(*deep));
  ASSERT_TRUE(copy);
  const std::string text = copy->to_string();
  // Each level "<n> ...</n>\n", the innermost "<n>end</n>\n".
  EXPECT_EQ(text.size(), static_cast<size_t>(kDepth) * 9 + 2);
  EXPECT_EQ(text.substr(0, 7), "<n> <n>");
  copy->trim_whitespace();
  EXPECT_EQ(copy->to_string().substr(0, 6), "<n><n>");

  // Indentation makes written output grow with the square of the depth, so a shallower chain.
  FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(chain(5000)->write(sink, 0), 3 + 1 + 5) << "\"<n>\", a line feed and \"</n>\\n\"";
  std::fclose(sink);
  deep.reset();
  copy->clear_children();
  EXPECT_EQ(copy->to_string(), "<n/>\n");
}

TEST(VeldNode, StanzaCarriesOnlyGivenAttributesAndAnId) {
  std::unique_ptr<XML_Node> full(make_stanza("iq", "me", "you", "id7", "ns"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->to_string(), "<iq from='me' id='id7' to='you' xmlns='ns'/>\n");
  std::unique_ptr<XML_Node> bare(make_stanza("msg", "", "", "", ""));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->attributes().size(), 1u);
  EXPECT_EQ(bare->get_attribute("id").size(), 8u);
}

}  // namespace
}  // namespace Veld
