// Serialisation of the node tree, as text and to C streams. Both walk the tree with an explicit
// stack of open elements, so a deep tree costs heap, not call stack.

#include "framework/xml/veld_writer.h"

#include <string>
#include <vector>

#include "framework/xml/veld_text.h"

namespace Veld {

namespace {

// An element whose start tag is out and whose children are being written.
struct Open_Element {
  const XML_Node* element;
  XML_Node::const_iterator next;
  int level;
  bool element_child_seen;
};

// Start tag; true when children follow (then the tag ends with ">", else with "/>").
bool append_start_tag(std::string& out, const XML_Node& element, char quote) {
  out += '<';
  out += element.name();
  for (const auto& [name, value] : element.attributes()) {
    out += ' ';
    out += name;
    out += '=';
    out += quote;
    out += xml_encode(value);
    out += quote;
  }
  out += element.children().empty() ? "/>" : ">";
  return !element.children().empty();
}

std::string serialise(const XML_Node& top, char quote) {
  std::string out;
  std::vector<Open_Element> open;
  if (append_start_tag(out, top, quote)) {
    open.push_back({&top, top.children().begin(), 0, false});
  } else {
    out += '\n';
  }
  while (!open.empty()) {
    Open_Element& current = open.back();
    if (current.next == current.element->children().end()) {
      out += "</";
      out += current.element->name();
      out += ">\n";
      open.pop_back();
      continue;
    }
    const XML_Node_Base* child = *current.next++;
    if (const auto* element = dynamic_cast<const XML_Node*>(child)) {
      if (append_start_tag(out, *element, quote)) {
        open.push_back({element, element->children().begin(), 0, false});
      } else {
        out += '\n';
      }
    } else if (const auto* text = dynamic_cast<const XML_CDATA*>(child)) {
      out += xml_encode(text->text());
    }
  }
  return out;
}

int put(FILE* stream, const std::string& text) {
  return static_cast<int>(std::fwrite(text.data(), 1, text.size(), stream));
}

}  // namespace

int write_spaces(FILE* stream, int level) {
  if (stream == nullptr || level <= 0) return 0;
  return put(stream, std::string(static_cast<size_t>(level) * 2, ' '));
}

std::string XML_CDATA::to_string() const { return xml_encode(m_text); }

int XML_CDATA::write(FILE* stream, int /*level*/) const {
  if (stream == nullptr) return 0;
  const std::string trimmed = trim(m_text, kXmlBlanks);
  if (trimmed.empty()) return 0;
  return put(stream, xml_encode(trimmed));
}

std::string XML_Node::to_string() const { return serialise(*this, '\''); }

std::string XML_Node::to_string_dq() const { return serialise(*this, '"'); }

int XML_Node::write(FILE* stream, int level) const {
  if (stream == nullptr) return 0;
  // Only the pieces of this element count towards the result, not those of its children.
  int written = 0;
  std::vector<Open_Element> open;
  auto start = [&](const XML_Node& element, int element_level) {
    const bool counted = open.empty();
    std::string tag;
    append_start_tag(tag, element, '\'');
    const int spaces = write_spaces(stream, element_level);
    const int n = put(stream, tag);
    if (element.children().empty()) {
      const int end = put(stream, "\n");
      if (counted) written += spaces + n + end;
    } else {
      if (counted) written += spaces + n;
      open.push_back({&element, element.children().begin(), element_level, false});
    }
  };
  start(*this, level);
  while (!open.empty()) {
    Open_Element& current = open.back();
    const bool counted = open.size() == 1;
    if (current.next == current.element->children().end()) {
      int n = 0;
      if (current.element_child_seen) n += write_spaces(stream, current.level);
      n += put(stream, "</" + current.element->name() + ">\n");
      if (counted) written += n;
      open.pop_back();
      continue;
    }
    const XML_Node_Base* child = *current.next++;
    if (const auto* element = dynamic_cast<const XML_Node*>(child)) {
      if (!current.element_child_seen) {
        current.element_child_seen = true;
        const int n = put(stream, "\n");
        if (counted) written += n;
      }
      start(*element, current.level + 1);
    } else {
      child->write(stream, current.level + 1);
    }
  }
  return written;
}

int write_node(const XML_Node_Base* node, FILE* stream) {
  if (node == nullptr || stream == nullptr) return -1;
  node->write(stream, 0);
  return 0;
}

}  // namespace Veld
