#include "framework/xml/veld_node.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "framework/xml/veld_text.h"

namespace Veld {

namespace {

// Destroys every node of `list` and of the subtrees below them. Each element's children are
// moved onto the list before the element is deleted, so no destructor ever recurses.
void destroy_all(XML_Node::Children& list) {
  while (!list.empty()) {
    XML_Node_Base* node = list.front();
    list.pop_front();
    if (auto* element = dynamic_cast<XML_Node*>(node)) list.splice(list.end(), element->children());
    delete node;
  }
}

// Appends `node` to `list`; the node is freed when the list cannot take it.
template <class T>
T* adopt(XML_Node::Children& list, std::unique_ptr<T> node) {
  list.push_back(node.get());
  return node.release();
}

}  // namespace

// ---- text node ----

XML_CDATA::XML_CDATA(const char* data, int length, bool decode) : XML_Node_Base(std::string(), kText) {
  set_text(data, length, decode);
}

void XML_CDATA::append_text(const char* data, int length, bool decode) {
  if (data == nullptr || length <= 0) return;
  if (decode) {
    xml_decode(data, length, m_text, true);
  } else {
    m_text.append(data, static_cast<size_t>(length));
  }
}

void XML_CDATA::set_text(const char* data, int length, bool decode) {
  m_text.clear();
  append_text(data, length, decode);
}

// ---- element ----

XML_Node::XML_Node(const std::string& name, const char* const* attributes) : XML_Node_Base(name, kElement) {
  if (attributes == nullptr) return;
  for (const char* const* pair = attributes; pair[0] != nullptr; pair += 2) {
    m_attributes.emplace(pair[0], pair[1] ? pair[1] : "");
  }
}

XML_Node::XML_Node(const XML_Node& other) : XML_Node_Base(other), m_attributes(other.m_attributes) {
  // Each entry: an original element and its copy, whose children are still to be copied.
  std::vector<std::pair<const XML_Node*, XML_Node*>> pending{{&other, this}};
  try {
    while (!pending.empty()) {
      const auto [source, copy] = pending.back();
      pending.pop_back();
      for (const XML_Node_Base* child : source->m_children) {
        if (const auto* element = dynamic_cast<const XML_Node*>(child)) {
          XML_Node* shallow = adopt(copy->m_children, std::make_unique<XML_Node>(element->name()));
          shallow->m_attributes = element->m_attributes;
          pending.emplace_back(element, shallow);
        } else if (const auto* text = dynamic_cast<const XML_CDATA*>(child)) {
          adopt(copy->m_children, std::make_unique<XML_CDATA>(*text));
        }
      }
    }
  } catch (...) {
    destroy_all(m_children);
    throw;
  }
}

XML_Node::~XML_Node() { destroy_all(m_children); }

XML_Node* XML_Node::create(const std::string& name, const char* const* attributes) {
  try {
    return new XML_Node(name, attributes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

XML_Node* XML_Node::clone(const XML_Node& element) {
  try {
    return new XML_Node(element);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void delete_node(XML_Node_Base* node) { delete node; }

void XML_Node::set_attribute(const std::string& name, const std::string& value) { m_attributes[name] = value; }

void XML_Node::set_attribute_int(const std::string& name, int value) { set_attribute(name, std::to_string(value)); }

bool XML_Node::get_attribute(const std::string& name, std::string& value) const {
  const auto it = m_attributes.find(name);
  if (it == m_attributes.end()) return false;
  value = it->second;
  return true;
}

std::string XML_Node::get_attribute(const std::string& name) const {
  std::string value;
  get_attribute(name, value);
  return value;
}

bool XML_Node::has_attribute_value(const std::string& name, const std::string& value) const {
  const auto it = m_attributes.find(name);
  return it != m_attributes.end() && it->second == value;
}

int XML_Node::remove_attribute(const std::string& name) { return static_cast<int>(m_attributes.erase(name)); }

void XML_Node::append_child(XML_Node_Base* node) {
  if (node != nullptr) m_children.push_back(node);
}

XML_Node* XML_Node::add_element(const std::string& name, const char* const* attributes) {
  return adopt(m_children, std::make_unique<XML_Node>(name, attributes));
}

XML_Node* XML_Node::add_text_element(const std::string& name, const std::string& text, bool decode) {
  XML_Node* element = add_element(name);
  element->add_text(text.data(), static_cast<int>(text.size()), decode);
  return element;
}

XML_Node* XML_Node::add_int_element(const std::string& name, int value) {
  return add_text_element(name, std::to_string(value), false);
}

XML_CDATA* XML_Node::add_text(const char* data, int length, bool decode) {
  if (!m_children.empty()) {
    if (auto* last = dynamic_cast<XML_CDATA*>(m_children.back())) {
      last->append_text(data, length, decode);
      return last;
    }
  }
  return adopt(m_children, std::make_unique<XML_CDATA>(data, length, decode));
}

int XML_Node::insert_before(XML_Node_Base* child, XML_Node_Base* node) {
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if (*it == child) {
      m_children.insert(it, node);
      return 0;
    }
  }
  return -1;
}

int XML_Node::insert_after(XML_Node_Base* child, XML_Node_Base* node) {
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if (*it == child) {
      m_children.insert(std::next(it), node);
      return 0;
    }
  }
  return -1;
}

XML_Node_Base* XML_Node::detach_child(iterator position) {
  if (position == m_children.end()) return nullptr;
  XML_Node_Base* node = *position;
  m_children.erase(position);
  return node;
}

bool XML_Node::detach_child(const_iterator position) {
  if (position == m_children.cend()) return false;
  m_children.erase(position);
  return true;
}

bool XML_Node::detach_child(XML_Node_Base* node) {
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if (*it == node) {
      m_children.erase(it);
      return true;
    }
  }
  return false;
}

bool XML_Node::delete_child(const std::string& name) {
  const auto it = find(m_children.begin(), name, kElement);
  if (it == m_children.end()) return false;
  XML_Node_Base* node = *it;
  m_children.erase(it);
  delete node;
  return true;
}

void XML_Node::clear_children() { destroy_all(m_children); }

XML_Node::iterator XML_Node::find(iterator start, const std::string& name, int type) {
  for (auto it = start; it != m_children.end(); ++it) {
    if ((*it)->type() == type && (*it)->name() == name) return it;
  }
  return m_children.end();
}

XML_Node::const_iterator XML_Node::find(const_iterator start, const std::string& name, int type) const {
  for (auto it = start; it != m_children.cend(); ++it) {
    if ((*it)->type() == type && (*it)->name() == name) return it;
  }
  return m_children.cend();
}

XML_Node* XML_Node::find_child(const std::string& name) const {
  const auto it = find(m_children.cbegin(), name, kElement);
  return it == m_children.cend() ? nullptr : dynamic_cast<XML_Node*>(*it);
}

XML_CDATA* XML_Node::first_text_child() const {
  for (XML_Node_Base* child : m_children) {
    if (auto* text = dynamic_cast<XML_CDATA*>(child)) return text;
  }
  return nullptr;
}

std::string XML_Node::get_text() const {
  const XML_CDATA* text = first_text_child();
  return text ? text->text() : std::string();
}

std::string XML_Node::get_child_text(const std::string& name) const {
  const XML_Node* child = find_child(name);
  return child ? child->get_text() : std::string();
}

int XML_Node::set_text(const char* data, int length, bool decode) {
  XML_CDATA* text = first_text_child();
  if (text == nullptr) return -1;
  text->set_text(data, length, decode);
  return 0;
}

int XML_Node::set_child_text(const std::string& name, const std::string& text) {
  XML_Node* child = find_child(name);
  if (child == nullptr) return -1;
  return child->set_text(text.data(), static_cast<int>(text.size()), false);
}

void XML_Node::trim_whitespace() {
  std::vector<XML_Node*> pending{this};
  while (!pending.empty()) {
    XML_Node* element = pending.back();
    pending.pop_back();
    // A lone child is left as it is, blanks included.
    if (element->m_children.size() <= 1) continue;
    for (auto it = element->m_children.begin(); it != element->m_children.end();) {
      if (auto* child = dynamic_cast<XML_Node*>(*it)) {
        pending.push_back(child);
        ++it;
      } else if (auto* text = dynamic_cast<XML_CDATA*>(*it)) {
        const std::string trimmed = trim(text->text(), kXmlBlanks);
        if (trimmed.empty()) {
          delete text;
          it = element->m_children.erase(it);
        } else {
          text->set_text(trimmed.data(), static_cast<int>(trimmed.size()), false);
          ++it;
        }
      } else {
        ++it;
      }
    }
  }
}

XML_Node* make_stanza(const std::string& name, const std::string& from, const std::string& to,
                      const std::string& id, const std::string& xmlns) {
  try {
    auto element = std::make_unique<XML_Node>(name);
    if (!from.empty()) element->set_attribute("from", from);
    if (!to.empty()) element->set_attribute("to", to);
    if (!xmlns.empty()) element->set_attribute("xmlns", xmlns);
    element->set_attribute("id", id.empty() ? make_time_id() : id);
    return element.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace Veld
