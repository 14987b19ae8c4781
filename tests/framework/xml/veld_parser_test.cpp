#include "framework/xml/veld_parser.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace Veld {
namespace {

const std::string kReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<reply status=\"ok\">stray text<report> 1 </report>\n"
    "  <type kind=\"a&amp;b\">crash<sub>x</sub></type>\n"
    "  <note>&amp;lt;</note>\n"
    "</reply>\n";

void expect_reply_tree(XML_Node* root) {
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "reply");
  EXPECT_EQ(root->get_attribute("status"), "ok");
  ASSERT_EQ(root->children().size(), 3u) << "text directly inside the document element is dropped";
  ASSERT_NE(root->find_child("report"), nullptr);
  EXPECT_EQ(root->get_child_text("report"), " 1 ");
  EXPECT_EQ(root->find_child("report")->children().size(), 1u) << "one text node, however it arrived";
  XML_Node* type = root->find_child("type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->get_attribute("kind"), "a&b");
  EXPECT_EQ(type->get_text(), "crash");
  EXPECT_EQ(type->get_child_text("sub"), "x");
  EXPECT_EQ(root->get_child_text("note"), "&lt;") << "a resolved reference is not resolved again";
}

std::string nested(size_t depth) {
  std::string doc;
  for (size_t i = 0; i < depth; ++i) doc += "<e>";
  for (size_t i = 0; i < depth; ++i) doc += "</e>";
  return doc;
}

std::string written_by(XML_Buffer_Parser& parser, int* result) {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  *result = parser.write(stream);
  std::fclose(stream);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST(VeldParser, CompleteDocumentInOneCall) {
  XML_Buffer_Parser parser;
  EXPECT_EQ(parser.root(), nullptr);
  EXPECT_EQ(parser.parse(kReply.data(), static_cast<int>(kReply.size())), 0);
  expect_reply_tree(parser.root());

  XML_Buffer_Parser by_length;
  EXPECT_EQ(by_length.parse(kReply.c_str(), -1), 0) << "a negative length reads up to the NUL";
  EXPECT_EQ(by_length.root()->to_string(), parser.root()->to_string());
}

TEST(VeldParser, HalvesAndSingleBytesGiveTheSameTree) {
  XML_Buffer_Parser whole;
  ASSERT_EQ(whole.parse(kReply.data(), static_cast<int>(kReply.size())), 0);

  XML_Buffer_Parser halves;
  const int half = static_cast<int>(kReply.size() / 2);
  EXPECT_EQ(halves.parse(kReply.data(), half), 1);
  EXPECT_EQ(halves.parse(kReply.data() + half, static_cast<int>(kReply.size()) - half), 0);
  EXPECT_EQ(halves.root()->to_string(), whole.root()->to_string());

  XML_Buffer_Parser bytes;
  const size_t closing = kReply.rfind('>');
  for (size_t i = 0; i < kReply.size(); ++i) {
    ASSERT_EQ(bytes.parse(kReply.data() + i, 1), i < closing ? 1 : 0) << "byte " << i;
  }
  expect_reply_tree(bytes.root());
  EXPECT_EQ(bytes.root()->to_string(), whole.root()->to_string());
}

TEST(VeldParser, TruncatedDocumentWaitsAndIsFreedOrReset) {
  XML_Buffer_Parser parser;
  const int cut = static_cast<int>(kReply.find("<sub>") + 3);
  EXPECT_EQ(parser.parse(kReply.data(), cut), 1);
  ASSERT_NE(parser.root(), nullptr);
  EXPECT_EQ(parser.root()->children().size(), 1u) << "only the closed <report> arrived so far";
  // The open <type> is released by reset (the sanitizer build checks for leaks).
  EXPECT_TRUE(parser.reset());
  EXPECT_EQ(parser.root(), nullptr);
  EXPECT_EQ(parser.parse(kReply.data(), static_cast<int>(kReply.size())), 0);
  expect_reply_tree(parser.root());

  // Left open at destruction as well.
  XML_Buffer_Parser abandoned;
  EXPECT_EQ(abandoned.parse("<a><b><c>text", -1), 1);
}

TEST(VeldParser, BrokenInputIsRefused) {
  const char* broken[] = {
      "this is no XML at all",
      "<a><b></a>",
      "<a/><b/>",                       // a second document element
      "<a x='1' x='2'/>",               // a duplicate attribute
      "\x01\x02\x03\xff\xfe",
      "<a>&undefined;</a>",
  };
  for (const char* text : broken) {
    XML_Buffer_Parser parser;
    EXPECT_EQ(parser.parse(text, -1), -2) << text;
    EXPECT_EQ(parser.parse("<more/>", -1), -2) << "stays broken until reset: " << text;
  }
  XML_Buffer_Parser parser;
  ASSERT_EQ(parser.parse("<r><k>partial", -1), 1);
  ASSERT_EQ(parser.parse("</r>", -1), -2);
  EXPECT_NE(parser.root(), nullptr) << "the partial tree stays until reset";

  XML_Stream stream(nullptr);
  ASSERT_FALSE(stream.feed("<a></b>", 7));
  int code = 0;
  std::string message;
  EXPECT_EQ(stream.get_error(code, message), 0);
  EXPECT_EQ(code, XML_ERROR_TAG_MISMATCH);
  EXPECT_EQ(message, XML_ErrorString(XML_ERROR_TAG_MISMATCH));
}

TEST(VeldParser, NestingBeyondTheLimitIsRefused) {
  struct Case {
    size_t depth;
    int expected;
  };
  const Case cases[] = {{XML_Stream::kMaxDepth, 0}, {XML_Stream::kMaxDepth + 1, -2}, {100000, -2}};
  for (const Case& c : cases) {
    const std::string doc = nested(c.depth);
    XML_Buffer_Parser parser;
    EXPECT_EQ(parser.parse(doc.data(), static_cast<int>(doc.size())), c.expected) << c.depth;
    if (c.expected == 0) {
      EXPECT_EQ(parser.root()->children().size(), 1u);
    }
  }

  // Fed in pieces, the limit holds across calls too.
  const std::string doc = nested(100000);
  XML_Buffer_Parser parser;
  int result = 1;
  for (size_t at = 0; at < doc.size() && result == 1; at += 4096) {
    result = parser.parse(doc.data() + at, static_cast<int>(std::min<size_t>(4096, doc.size() - at)));
  }
  EXPECT_EQ(result, -2);
}

TEST(VeldParser, EntityExpansionIsBounded) {
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lollollollollollollollollol\">\n";
  for (int i = 1; i <= 9; ++i) {
    bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) bomb += "&lol" + std::to_string(i - 1) + ";";
    bomb += "\">\n";
  }
  bomb += "]>\n<lolz><a>&lol9;</a>&lol9;</lolz>\n";
  XML_Buffer_Parser parser;
  EXPECT_EQ(parser.parse(bomb.data(), static_cast<int>(bomb.size())), -2);

  // A long chain of entity references is refused before expansion could recurse down it.
  std::string chain = "<!DOCTYPE r [\n<!ENTITY e0 \"x\">\n";
  constexpr int kChain = 100000;
  for (int i = 1; i < kChain; ++i) {
    chain += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">\n";
  }
  chain += "]>\n<r><a>&e" + std::to_string(kChain - 1) + ";</a></r>";
  XML_Buffer_Parser chained;
  EXPECT_EQ(chained.parse(chain.data(), static_cast<int>(chain.size())), -2);

  // An ordinary internal entity still expands.
  XML_Buffer_Parser ordinary;
  EXPECT_EQ(ordinary.parse("<!DOCTYPE r [<!ENTITY n \"name\">]><r><a>&n;-&n;</a></r>", -1), 0);
  EXPECT_EQ(ordinary.root()->get_child_text("a"), "name-name");
}

TEST(VeldParser, SecondDocumentNeedsReset) {
  XML_Buffer_Parser parser;
  ASSERT_EQ(parser.parse("<a><k>1</k></a>", -1), 0);
  EXPECT_EQ(parser.parse("<b/>", -1), -2);
  EXPECT_TRUE(parser.reset());
  EXPECT_EQ(parser.parse("<b><k>2</k></b>", -1), 0);
  EXPECT_EQ(parser.root()->name(), "b");
  EXPECT_EQ(parser.root()->get_child_text("k"), "2");
}

// Records what the stream reports, taking over every node it is given.
class Recorder : public XML_Stream_Event_Listener {
 public:
  ~Recorder() override {
    delete_node(root);
    for (XML_Node* child : children) delete_node(child);
  }
  void on_stream_start(XML_Node* node) override {
    root = node;
    events.push_back("start " + node->name());
  }
  void on_stream_end() override { events.push_back("end"); }
  void on_child_complete(XML_Node* child) override {
    children.push_back(child);
    events.push_back("child " + child->to_string());
  }
  // Pieces of one text may arrive separately; they are recorded as one event.
  void on_text(XML_CDATA* text) override {
    if (!events.empty() && events.back().rfind("text ", 0) == 0) {
      events.back() += text->text();
    } else {
      events.push_back("text " + text->text());
    }
    delete_node(text);
  }
  XML_Node* root = nullptr;
  std::vector<XML_Node*> children;
  std::vector<std::string> events;
};

TEST(VeldParser, StreamReportsEachChildOfTheDocumentElementWhenItCloses) {
  Recorder recorder;
  XML_Stream stream(&recorder);
  const std::string first = "<r a='1'>x&amp;y<c><d>t</d></c>";
  ASSERT_TRUE(stream.feed(first.data(), static_cast<int>(first.size())));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start r", "text x&y", "child <c><d>t</d>\n</c>\n"}));
  ASSERT_TRUE(stream.feed("<e/></r>", 8));
  EXPECT_EQ(recorder.events.back(), "end");
  EXPECT_EQ(recorder.events[recorder.events.size() - 2], "child <e/>\n");
  EXPECT_EQ(recorder.root->get_attribute("a"), "1");
  EXPECT_TRUE(recorder.root->children().empty()) << "the stream attaches nothing to the root itself";
}

// A listener that throws from one of its reports, after taking over what it was given.
class FailingListener : public Recorder {
 public:
  explicit FailingListener(std::string fails_in) : fails_in_(std::move(fails_in)) {}
  void on_stream_start(XML_Node* node) override {
    Recorder::on_stream_start(node);
    fail_if("start");
  }
  void on_stream_end() override {
    Recorder::on_stream_end();
    fail_if("end");
  }
  void on_child_complete(XML_Node* child) override {
    Recorder::on_child_complete(child);
    fail_if("child");
  }
  void on_text(XML_CDATA* text) override {
    Recorder::on_text(text);
    fail_if("text");
  }

 private:
  void fail_if(const char* report) {
    if (fails_in_ == report) throw std::runtime_error("the listener failed");
  }
  std::string fails_in_;
};

// What a listener throws cannot cross the parser's C code: the document is refused, and the
// fault is traced rather than lost.
TEST(VeldParser, AListenerThatThrowsIsTracedAndTheDocumentRefused) {
  const struct {
    const char* report;
    const char* handler;
  } cases[] = {
      {"start", "the start of an element"},
      {"text", "a text"},
      {"child", "the end of an element"},
      {"end", "the end of an element"},
  };
  const std::string doc = "<r>t<c/></r>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    palvo::test::TraceCapture trace;
    FailingListener listener(c.report);
    XML_Stream stream(&listener);
    EXPECT_FALSE(stream.feed(doc.data(), static_cast<int>(doc.size())));
    EXPECT_EQ(trace.text(), std::string("Veld::XML_Stream: ") + c.handler +
                                " failed, the document is refused: the listener failed\n");
  }
}

TEST(VeldParser, ParseFileSkipsLeadingBytesAndLeavesTheStreamOpen) {
  palvo::test::TempDir dir;
  std::string doc = "<list>";
  for (int i = 0; i < 300; ++i) doc += "<item n='" + std::to_string(i) + "'>value</item>";
  doc += "</list>";
  const std::string path = dir.file("reply.xml");
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::string junk(1500, 'j');  // more than one read's worth before the first "<"
  std::fputs((junk + "\xEF\xBB\xBF" + doc).c_str(), out);
  std::fclose(out);

  FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  XML_Buffer_Parser parser;
  EXPECT_EQ(parser.parse_file(in), 0);
  ASSERT_NE(parser.root(), nullptr);
  EXPECT_EQ(parser.root()->children().size(), 300u);
  EXPECT_EQ(parser.root()->children().back()->to_string(), "<item n='299'>value</item>\n");
  // Still the caller's stream: it can be rewound and read.
  EXPECT_EQ(std::fseek(in, 0, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(in), 'j');
  EXPECT_EQ(std::fclose(in), 0);

  const std::string broken_path = dir.file("broken.xml");
  out = std::fopen(broken_path.c_str(), "wb");
  std::fputs("<a><b></a>", out);
  std::fclose(out);
  in = std::fopen(broken_path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  XML_Buffer_Parser broken;
  EXPECT_EQ(broken.parse_file(in), -2);
  EXPECT_EQ(std::fseek(in, 0, SEEK_SET), 0) << "the stream stays open after a parse error";
  EXPECT_EQ(std::fgetc(in), '<');
  EXPECT_EQ(std::fclose(in), 0);

  FILE* empty = std::fopen("/dev/null", "rb");
  XML_Buffer_Parser waiting;
  EXPECT_EQ(waiting.parse_file(empty), 1);
  std::fclose(empty);
  EXPECT_EQ(waiting.parse_file(nullptr), -1);
}

TEST(VeldParser, WriteNeedsADocumentAndAStream) {
  XML_Buffer_Parser parser;
  int result = 0;
  EXPECT_EQ(written_by(parser, &result), "");
  EXPECT_EQ(result, -1) << "no document yet";
  ASSERT_EQ(parser.parse("<r v=\"&quot;\">\n  <a>1</a>\n  <b><c/></b>\n</r>", -1), 0);
  EXPECT_EQ(parser.write(nullptr), -1);
  EXPECT_EQ(written_by(parser, &result), "<r v='&quot;'>\n  <a>1</a>\n  <b>\n    <c/>\n  </b>\n</r>\n");
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace Veld
