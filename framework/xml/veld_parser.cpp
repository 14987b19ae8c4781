#include "framework/xml/veld_parser.h"

#include <expat.h>

#include <cstring>
#include <memory>

#include "framework/common/debug_trace.h"
#include "framework/xml/veld_writer.h"

namespace Veld {

// ---- stream ----

XML_Stream::XML_Stream(XML_Stream_Event_Listener* listener) : m_listener(listener) { reset(); }

XML_Stream::~XML_Stream() {
  if (m_parser) XML_ParserFree(m_parser);
  release_open_elements();
}

void XML_Stream::release_open_elements() {
  // The outermost open element owns all the others.
  if (!m_element_stack.empty()) delete_node(m_element_stack.front());
  m_element_stack.clear();
}

bool XML_Stream::reset() {
  if (m_parser) {
    XML_ParserFree(m_parser);
    m_parser = nullptr;
  }
  release_open_elements();
  m_root_started = false;
  m_root_ended = false;
  m_aborted = false;
  m_entities_declared = 0;
  m_parser_created = false;
  m_parser = XML_ParserCreate("UTF-8");
  if (m_parser == nullptr) return false;
  XML_SetUserData(m_parser, this);
  XML_SetElementHandler(m_parser, &XML_Stream::on_start_element, &XML_Stream::on_end_element);
  XML_SetCharacterDataHandler(m_parser, &XML_Stream::on_character_data);
  XML_SetEntityDeclHandler(m_parser, &XML_Stream::on_entity_declaration);
  m_parser_created = true;
  return true;
}

bool XML_Stream::feed(const char* data, int length) {
  if (m_parser == nullptr || length < 0) return false;
  const XML_Status status = XML_Parse(m_parser, data, length, XML_FALSE);
  return status == XML_STATUS_OK && !m_aborted;
}

int XML_Stream::get_error(int& code, std::string& message) const {
  if (m_parser == nullptr) {
    code = XML_ERROR_NONE;
  } else {
    code = XML_GetErrorCode(m_parser);
  }
  const XML_LChar* text = XML_ErrorString(static_cast<XML_Error>(code));
  message = text ? text : "";
  return 0;
}

void XML_Stream::abort_parse() {
  m_aborted = true;
  XML_StopParser(m_parser, XML_FALSE);
}

void XML_Stream::on_start_element(void* user, const char* name, const char** attributes) {
  static_cast<XML_Stream*>(user)->start_element(name, attributes);
}

void XML_Stream::on_end_element(void* user, const char* /*name*/) { static_cast<XML_Stream*>(user)->end_element(); }

void XML_Stream::on_character_data(void* user, const char* data, int length) {
  static_cast<XML_Stream*>(user)->character_data(data, length);
}

void XML_Stream::on_entity_declaration(void* user, const char*, int, const char*, int, const char*, const char*,
                                       const char*, const char*) {
  auto* self = static_cast<XML_Stream*>(user);
  if (++self->m_entities_declared > kMaxEntities && !self->m_aborted) self->abort_parse();
}

// The handlers run inside expat's C code, which no exception may cross: a failure stops the
// parser instead, and feed() reports it. Expat reports its own errors by status, so whatever is
// thrown here (memory running out, a listener's fault) is traced first.

void XML_Stream::stop_after_fault(const char* handler) {
  debug_trace("Veld::XML_Stream: %s failed, the document is refused: %s\n", handler, current_exception_text().c_str());
  abort_parse();
}

void XML_Stream::start_element(const char* name, const char** attributes) {
  if (m_aborted) return;
  try {
    const size_t depth = m_root_started ? m_element_stack.size() + 2 : 1;
    if (depth > kMaxDepth) {
      abort_parse();
      return;
    }
    if (!m_root_started) {
      auto root = std::make_unique<XML_Node>(name, attributes);
      m_root_started = true;
      if (m_listener) m_listener->on_stream_start(root.release());
    } else if (m_element_stack.empty()) {
      auto child = std::make_unique<XML_Node>(name, attributes);
      m_element_stack.push_back(child.get());
      child.release();
    } else {
      m_element_stack.push_back(m_element_stack.back()->add_element(name, attributes));
    }
  } catch (...) {
    stop_after_fault("the start of an element");
  }
}

void XML_Stream::end_element() {
  if (m_aborted) return;
  try {
    if (m_element_stack.empty()) {
      if (m_listener) m_listener->on_stream_end();
      m_root_ended = true;
      return;
    }
    XML_Node* closed = m_element_stack.back();
    m_element_stack.pop_back();
    if (m_element_stack.empty()) {
      if (m_listener) {
        m_listener->on_child_complete(closed);
      } else {
        delete_node(closed);
      }
    }
  } catch (...) {
    stop_after_fault("the end of an element");
  }
}

void XML_Stream::character_data(const char* data, int length) {
  if (m_aborted) return;
  try {
    if (!m_element_stack.empty()) {
      m_element_stack.back()->add_text(data, length, false);
    } else {
      auto text = std::make_unique<XML_CDATA>(data, length, false);
      if (m_listener) m_listener->on_text(text.release());
    }
  } catch (...) {
    stop_after_fault("a text");
  }
}

// ---- buffer parser ----

XML_Buffer_Parser::XML_Buffer_Parser() : m_stream(this) {}

XML_Buffer_Parser::~XML_Buffer_Parser() { delete_node(m_root); }

int XML_Buffer_Parser::parse(const char* data, int length) {
  if (length < 0) length = data ? static_cast<int>(std::strlen(data)) : 0;
  // Nothing is thrown out of feed(): the stream's handlers stop the parse instead.
  if (!m_stream.feed(data, length)) return -2;
  return m_end_seen ? 0 : 1;
}

int XML_Buffer_Parser::parse_file(FILE* stream) {
  if (stream == nullptr) return -1;
  char piece[1024];
  bool markup_seen = false;
  for (;;) {
    const size_t got = std::fread(piece, 1, sizeof piece, stream);
    if (got == 0) break;
    const char* start = piece;
    if (!markup_seen) {
      start = static_cast<const char*>(std::memchr(piece, '<', got));
      if (start == nullptr) continue;
      markup_seen = true;
    }
    if (parse(start, static_cast<int>(piece + got - start)) == -2) return -2;
  }
  if (std::ferror(stream)) return -2;
  return m_end_seen ? 0 : 1;
}

bool XML_Buffer_Parser::reset() {
  delete_node(m_root);
  m_root = nullptr;
  m_stream.reset();
  m_end_seen = 0;
  return true;
}

int XML_Buffer_Parser::write(FILE* stream) {
  if (stream == nullptr || m_root == nullptr) return -1;
  return write_node(m_root, stream);
}

void XML_Buffer_Parser::on_stream_start(XML_Node* root) {
  delete_node(m_root);
  m_root = root;
}

void XML_Buffer_Parser::on_stream_end() { m_end_seen = 1; }

void XML_Buffer_Parser::on_child_complete(XML_Node* child) {
  std::unique_ptr<XML_Node> owned(child);
  if (m_root) {
    m_root->append_child(child);
    owned.release();
  }
}

void XML_Buffer_Parser::on_text(XML_CDATA* text) { delete_node(text); }

}  // namespace Veld
