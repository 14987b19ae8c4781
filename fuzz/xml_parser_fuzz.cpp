// Feeds arbitrary bytes to the buffer parser, whole and split in two at a point the input
// chooses, then walks whatever tree came out: serialise, write, clone, trim, reset.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/xml/veld_parser.h"
#include "framework/xml/veld_writer.h"

namespace {

void exercise(Veld::XML_Buffer_Parser& parser, FILE* sink) {
  Veld::XML_Node* root = parser.root();
  if (root == nullptr) return;
  root->to_string();
  root->to_string_dq();
  parser.write(sink);
  std::unique_ptr<Veld::XML_Node> copy(Veld::XML_Node::clone(*root));
  if (copy) copy->trim_whitespace();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* sink = std::fopen("/dev/null", "w");
  if (size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);

  Veld::XML_Buffer_Parser whole;
  whole.parse(text, length);
  exercise(whole, sink);

  // The first byte picks the split point. (Expat may report an error in a piece that is not
  // the last one later than it would in the whole, so the two results are not compared.)
  const int split = size > 0 ? static_cast<int>(data[0] % (size + 1)) : 0;
  Veld::XML_Buffer_Parser pieces;
  if (pieces.parse(text, split) != -2) pieces.parse(text + split, length - split);
  exercise(pieces, sink);

  pieces.reset();
  pieces.parse(text, length);
  return 0;
}
