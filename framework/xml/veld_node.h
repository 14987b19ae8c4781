#pragma once
// The node tree of the XML library: elements with attributes and children, and text nodes.
// An element owns its children. Every walk over a tree (destruction, copy, serialisation,
// trimming) uses an explicit work list, so a tree of any depth is safe to handle.

#include <cstdio>
#include <list>
#include <map>
#include <string>

namespace Veld {

enum Node_Type { kElement = 1, kText = 2 };

class XML_Node_Base {
 public:
  XML_Node_Base(const std::string& name, int type) : m_name(name), m_type(type) {}
  XML_Node_Base(const XML_Node_Base&) = default;
  XML_Node_Base& operator=(const XML_Node_Base&) = delete;
  virtual ~XML_Node_Base() = default;

  // Serialisation (attribute values in single quotes).
  virtual std::string to_string() const = 0;
  // Writes the node indented by `level`; the number of characters written by the node itself.
  virtual int write(FILE* stream, int level) const = 0;

  const std::string& name() const { return m_name; }
  int type() const { return m_type; }

 private:
  std::string m_name;
  int m_type;
};

// A text node. The text is held with references resolved; serialisation encodes it again.
class XML_CDATA : public XML_Node_Base {
 public:
  XML_CDATA(const char* data, int length, bool decode);
  XML_CDATA(const XML_CDATA& other) = default;
  ~XML_CDATA() override = default;

  void append_text(const char* data, int length, bool decode);
  void set_text(const char* data, int length, bool decode);
  const std::string& text() const { return m_text; }

  std::string to_string() const override;
  // The trimmed, encoded text without indentation or line end; `level` is not used.
  int write(FILE* stream, int level) const override;

 private:
  std::string m_text;
};

class XML_Node : public XML_Node_Base {
 public:
  using Children = std::list<XML_Node_Base*>;
  using iterator = Children::iterator;
  using const_iterator = Children::const_iterator;
  using Attributes = std::map<std::string, std::string>;

  // `attributes` holds name, value, name, value, ... and ends with a null name; null means none.
  // A name given twice keeps its first value.
  explicit XML_Node(const std::string& name, const char* const* attributes = nullptr);
  // Deep copy.
  XML_Node(const XML_Node& other);
  XML_Node& operator=(const XML_Node&) = delete;
  ~XML_Node() override;

  // Null when memory cannot be had.
  static XML_Node* create(const std::string& name, const char* const* attributes = nullptr);
  static XML_Node* clone(const XML_Node& element);

  // Attributes, kept ordered by name.
  void set_attribute(const std::string& name, const std::string& value);
  void set_attribute_int(const std::string& name, int value);
  bool get_attribute(const std::string& name, std::string& value) const;
  std::string get_attribute(const std::string& name) const;
  bool has_attribute_value(const std::string& name, const std::string& value) const;
  int remove_attribute(const std::string& name);
  const Attributes& attributes() const { return m_attributes; }

  // Children, in document order. Adders take ownership of what they are given.
  void append_child(XML_Node_Base* node);
  XML_Node* add_element(const std::string& name, const char* const* attributes = nullptr);
  XML_Node* add_text_element(const std::string& name, const std::string& text, bool decode);
  XML_Node* add_int_element(const std::string& name, int value);
  // Appends to the last child when it is a text node (adjacent texts merge).
  XML_CDATA* add_text(const char* data, int length, bool decode);
  // 0, or -1 when `child` is not a child (then `node` stays the caller's).
  int insert_before(XML_Node_Base* child, XML_Node_Base* node);
  int insert_after(XML_Node_Base* child, XML_Node_Base* node);
  // Detached nodes are not destroyed; they belong to the caller. The end position is refused
  // (null, false).
  XML_Node_Base* detach_child(iterator position);
  bool detach_child(const_iterator position);
  bool detach_child(XML_Node_Base* node);
  // Destroys and removes the first element child named `name`; true when there was one.
  bool delete_child(const std::string& name);
  void clear_children();

  Children& children() { return m_children; }
  const Children& children() const { return m_children; }

  // The first child from `start` with that name and type, or end().
  iterator find(iterator start, const std::string& name, int type);
  const_iterator find(const_iterator start, const std::string& name, int type) const;
  XML_Node* find_child(const std::string& name) const;
  // The text of the first text child, or "".
  std::string get_text() const;
  std::string get_child_text(const std::string& name) const;
  // Sets the text of the first text child; -1 when there is none (none is made).
  int set_text(const char* data, int length, bool decode);
  int set_child_text(const std::string& name, const std::string& text);

  // Below every element with two or more children: text children are trimmed of blanks, tabs
  // and line ends, and those left empty are removed.
  void trim_whitespace();

  std::string to_string() const override;
  // The same with attribute values in double quotes.
  std::string to_string_dq() const;
  // Indented output, two blanks per level; 0 for a null stream.
  int write(FILE* stream, int level) const override;

 private:
  XML_CDATA* first_text_child() const;

  Children m_children;
  Attributes m_attributes;
};

// Destroys a node of either kind; null is allowed.
void delete_node(XML_Node_Base* node);

// An element `name` with "from", "to" and "xmlns" when not empty and "id" set to `id`, or to
// make_time_id() when `id` is empty. Null when memory cannot be had.
XML_Node* make_stanza(const std::string& name, const std::string& from, const std::string& to,
                      const std::string& id, const std::string& xmlns);

}  // namespace Veld
